# Menu commands reach the page's callbacks (appWindow.setMenuCallbacks) in the
# real host, with a tray watcher on a private session bus:
#   - the accelerator of a page item in the main menu (Ctrl+Shift+Y) sends
#     the item's tag and title to the command callback;
#   - F10 opens the page's menu in the bar: the update callback hears of it
#     first, then choosing the item sends the command;
#   - a "clicked" event on a dock item in the tray menu sends its tag.
# The page lists what it heard in its title.

# shellcheck source=../startup-buses.sh
source "$here/startup-buses.sh"
start_session_bus
status-notifier-watcher >"$state_dir/watcher.log" 2>&1 &
EXTRA_PIDS+=($!)

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/menus-callbacks.html"
window=$(wait_for_window "Callbacks Ready" 90) || fail "the page did not load"

# Waits for the page's title to be exactly $1.
expect_heard() { # title, what failed
  if ! wait_for_window "$1" 20 >/dev/null; then
    xwininfo -root -children 2>/dev/null | grep -F '"C' >&2 || true
    fail "$2"
  fi
}

# No window manager here: keys go to the window under the pointer.
xdotool mousemove --window "$window" 300 300
xdotool windowfocus "$window"
sleep 0.5
xdotool key --clearmodifiers ctrl+shift+y
expect_heard "CB cmd 7101 Ping" "the accelerator did not reach the page's command callback"

# Keys sent before the menu has its grab are lost: one at a time.
xdotool key F10
expect_heard "CB cmd 7101 Ping | upd Ping" "opening the menu did not run the page's update callback"
sleep 0.7
xdotool key Down
sleep 0.7
xdotool key Return
expect_heard "CB cmd 7101 Ping | upd Ping | cmd 7101 Ping" \
  "choosing the item in the bar did not reach the page's command callback"

tray="$here/menus-tray.py"
for ((i = 0; i < 100; i++)); do
  "$tray" layout 2>/dev/null | grep -q '"label": "Dock Ping"' && break
  sleep 0.2
done
"$tray" click "Dock Ping" || fail "cannot click the dock item in the tray"
expect_heard "CB cmd 7101 Ping | upd Ping | cmd 7101 Ping | cmd 7201 Dock Ping" \
  "the tray click did not reach the page's command callback"
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
