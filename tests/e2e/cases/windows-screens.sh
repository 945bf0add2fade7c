# Two monitors (Xorg with the dummy video driver; Xvfb's monitors are
# invisible to GTK 3): the window's display, center(id) on the second
# monitor and back, a window moved onto the second monitor.
source "$here/windows-wm.sh"
if ! start_two_screen_xorg; then
  echo "SKIP (windows-screens): Xorg with the dummy video driver cannot start here" \
    "(see $state_dir/xorg.log)"
  exit 0
fi
# GTK 3 leaves out monitors whose output reports "disconnected", as this
# dummy driver does for every output but the first.
if ! xrandr | grep -q '^DUMMY1 connected'; then
  echo "SKIP (windows-screens): the dummy driver reports its second output" \
    "disconnected, so GTK 3 sees one monitor"
  exit 0
fi
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-screens.html"
expect_result Screens 90
