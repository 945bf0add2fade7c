# The main window's size, place and maximised state come back in the next run
# (kept in $XDG_CONFIG_HOME/nimbral/window-state.ini), under openbox:
#   - moved and resized, then quit: the next run opens at that place and size;
#   - maximised, then quit: the next run opens maximised;
#   - a page's own resizeTo still wins over the kept size.

# shellcheck source=../windows-wm.sh
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
state_file="$XDG_CONFIG_HOME/nimbral/window-state.ini"

run_host() { # page query, title
  start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/window-state.html$1"
  window=""
  for ((i = 0; i < 450; i++)); do
    window=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n1 || true)
    [[ -n "$window" ]] && return 0
    sleep 0.2
  done
  fail "no window titled \"$2\""
}
quit_host() {
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key ctrl+q
  for ((i = 0; i < 100; i++)); do
    kill -0 "$HOST_PID" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$HOST_PID" 2>/dev/null && fail "Ctrl+Q did not end the host"
  HOST_PID=""
}
geometry() { # the client window's position and size: "X Y W H"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X $Y $WIDTH $HEIGHT"
}
is_maximized() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }

run_host "" "State Ready"
# The window manager's first placement is a change like any other: on a slow
# machine its state may be written before the page is ready. What counts is
# that the move and resize below are what the next run opens with.
xdotool windowsize --sync "$window" 700 500
xdotool windowmove --sync "$window" 150 130
sleep 2  # the state is written a second after the last change
left=$(geometry)
quit_host
grep -q '^width=' "$state_file" || fail "no state written: $(cat "$state_file" 2>&1)"

run_host "" "State Ready"
is_maximized && fail "opened maximised"
[[ $(geometry) == "$left" ]] || fail "opened at $(geometry), not at $left"
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
for ((i = 0; i < 50; i++)); do is_maximized && break; sleep 0.1; done
is_maximized || fail "the window manager did not maximise"
sleep 2
quit_host
grep -q '^maximized=true' "$state_file" || fail "maximised state not kept: $(cat "$state_file")"

run_host "" "State Ready"
is_maximized || fail "did not open maximised"
wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
for ((i = 0; i < 50; i++)); do is_maximized || break; sleep 0.1; done
sleep 0.5
read -r _ _ width height <<<"$(geometry)"
[[ "$width $height" == "$(cut -d' ' -f3,4 <<<"$left")" ]] ||
  fail "unmaximised to $width x $height, not to the kept size ($left)"
sleep 2
quit_host

# The page's own size wins over the kept one.
run_host "?resize" "State Resized"
read -r _ _ width height <<<"$(geometry)"
((width == 520)) || fail "the page's resizeTo lost: $width x $height"
