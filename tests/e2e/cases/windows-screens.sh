# Two monitors (Xorg with the dummy video driver; Xvfb's monitors are
# invisible to GTK 3): the window's display, center(id) on the second
# monitor and back, a window moved onto the second monitor.
source "$here/windows-wm.sh"
start_two_screen_xorg ||
  fail "Xorg with the dummy video driver did not give two connected monitors (see xorg.log:" \
    "$(tail -n 5 "$state_dir/xorg.log" 2>/dev/null))"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-screens.html"
expect_result Screens 90
