# The main menu bar: F10 opens it, its first item (About) shows the about
# dialog; a page that empties the bar leaves F10 nothing to open; Ctrl+W (the
# Window menu's Close) closes a popup window.
export NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS  # no tray on the developer's desktop

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/menus-bar.html"
window=$(wait_for_window "Menu Bar Ready" 90) || fail "the page did not load"

# No window manager here: keys go to the window under the pointer.
xdotool mousemove --window "$window" 300 300
xdotool windowfocus "$window"
sleep 0.5
# Keys sent before the menu has its grab are lost: one at a time.
xdotool key F10
sleep 1
xdotool key Down
sleep 0.7
xdotool key Return
expect_window "About Nimbral" 20
about=$(wait_for_window "About Nimbral" 5)
xdotool mousemove --window "$about" 20 20
xdotool windowfocus "$about"
sleep 0.5
xdotool key Escape
for ((i = 0; i < 25; i++)); do
  xdotool search --onlyvisible --name "About Nimbral" >/dev/null 2>&1 || break
  sleep 0.2
done
xdotool search --onlyvisible --name "About Nimbral" >/dev/null 2>&1 && fail "the about dialog stayed"

# The page opens a popup window (with the same bar); Ctrl+W closes it.
echo popup >"$state_dir/pages/menus-step.txt"
popup=$(wait_for_window "Menu Bar Popup" 30) || fail "no popup window"
xdotool mousemove --window "$popup" 100 100
xdotool windowfocus "$popup"
sleep 0.5
xdotool key ctrl+w
for ((i = 0; i < 50; i++)); do
  xdotool search --onlyvisible --name "Menu Bar Popup" >/dev/null 2>&1 || break
  sleep 0.2
done
xdotool search --onlyvisible --name "Menu Bar Popup" >/dev/null 2>&1 && fail "Ctrl+W left the popup open"
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"

# The page empties the bar: F10 opens nothing, Return then reaches the page.
echo empty >"$state_dir/pages/menus-step.txt"
expect_window "Menu Bar Empty" 30
xdotool mousemove --window "$window" 300 300
xdotool windowfocus "$window"
xdotool key F10
sleep 1
xdotool key Down
sleep 0.7
xdotool key Return
sleep 1
xdotool search --onlyvisible --name "About Nimbral" >/dev/null 2>&1 && fail "an emptied bar still opened"
true
