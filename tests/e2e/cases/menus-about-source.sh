# The menu bar opens with Alt and its mnemonic letter; the About box shows the
# application's icon (found from the build folder), its description, website
# and licence over the main window; the View Source window closes with Escape
# and with Ctrl+W.

# shellcheck source=../windows-wm.sh
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/title.html"
# Windows by exact name in the whole tree (the window manager reparents them).
find_window() { # name, seconds
  local id i
  for ((i = 0; i < $2 * 5; i++)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
gone() { # window id
  local i
  for ((i = 0; i < 50; i++)); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  return 1
}
window=$(find_window "E2E Start Page" 90) || fail "the page did not load"
xdotool windowactivate --sync "$window" 2>/dev/null || true

# Alt+N opens the application menu; its first item is About.
xdotool key alt+n
sleep 0.7
xdotool key Return
about=$(find_window "About Nimbral" 20) || fail "Alt+N, Return did not open the About box"
xprop -id "$about" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$window")" ||
  fail "the About box has no parent: $(xprop -id "$about" WM_TRANSIENT_FOR)"
grep -qi "not present in theme\|icon.*not found" "$state_dir/host.log" &&
  fail "the About box's icon is missing: $(grep -i icon "$state_dir/host.log")"
# Its logo is drawn: the dialog's top area holds the icon's blue.
import -window "$about" "$state_dir/about.png" 2>/dev/null || fail "cannot capture the About box"
colours=$(convert "$state_dir/about.png" -crop 100%x40%+0+0 -format %c histogram:info:- | wc -l)
((colours > 20)) || fail "the About box shows no logo ($colours colours)"
[[ -n "${NIMBRAL_SCREENSHOT_DIR:-}" ]] && cp "$state_dir/about.png" "$NIMBRAL_SCREENSHOT_DIR/about.png"
xdotool key Escape
gone "$about" || fail "Escape did not close the About box"

# View Source is the context menu's last item; Escape and Ctrl+W close it.
for keys in Escape ctrl+w; do
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 200 200 click 3
  sleep 0.7
  xdotool key Up Return
  source_window=$(find_window "Source of http://127.0.0.1:$SERVER_PORT/title.html" 20) ||
    fail "View Source opened no window"
  xdotool windowactivate --sync "$source_window" 2>/dev/null || true
  xdotool key "$keys"
  gone "$source_window" || fail "$keys did not close the View Source window"
done
