# A page drives its window under openbox: sizes against innerWidth and
# innerHeight, animated resize, moveTo and onmove, zoom round trip, cloak,
# center, fitToScreen, clamped absurd sizes, appWindows, minimise; then asks
# for attention, which sets the urgency hint. Then from outside: a window
# manager move fires onmove, F9 brings the window back, a rectangle under the
# pointer or under another window is not visible to the user.
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-geometry.html"
expect_result Windows 90
window=$(xdotool search --name "^Windows PASS$" | head -n1)
[[ -n "$window" ]] || fail "result window gone"
xprop -id "$window" WM_HINTS | grep -qi urgen || fail "no urgency hint: $(xprop -id "$window" WM_HINTS)"

# The window manager moves the window: onmove.
wmctrl -i -r "$window" -e 0,300,200,-1,-1
wait_title() { # text, seconds
  local i
  for ((i = 0; i < $2 * 5; i++)); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "no window titled like \"$1\""
}

# "Windows Off" comes after "Windows Moved".
wait_title "^Windows Off$" 10
# F9 in the page pulls the window back onto its screen.
# (Again after a while: a key sent before the window had the focus is lost.)
for ((attempt = 0; attempt < 10; attempt++)); do
  xdotool windowactivate --sync "$window" key F9
  sleep 1
  xdotool search --name "^Windows Rect " >/dev/null 2>&1 && break
done
wait_title "^Windows Rect " 5
# The pointer far away: visible; over the rectangle: not, unless excluded.
xdotool mousemove 5 5
wait_title "^Windows Rect true true " 5
title=$(xdotool getwindowname "$window")
read -r _ _ _ _ page_x page_y <<<"$title"
# Page coordinates are relative to the page; find the page's origin on screen.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 40)) $((Y + 40))
wait_title "^Windows Rect false true " 5
# Another window over the rectangle: not visible, pointer or not.
xdotool mousemove 5 5
xmessage -geometry 300x200+$((X + 20))+$((Y + 20)) "covering" &
EXTRA_PIDS+=($!)
wait_title "^Windows Rect false false " 10
