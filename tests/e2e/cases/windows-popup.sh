# A page opens a popup with placed geometry under openbox: the popup finds
# its size and place, shows in app.appWindows, is closed through it and its
# onclose runs once.
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-popup-main.html"
expect_result Popups 90
