# Closing the main window asks the page first: a refusing page keeps the
# window and the host; an agreeing one lets the host end.
source "$here/startup-buses.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox

start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-quit.html?veto=1"
wait_for_client_window "Startup Quit Page" 60 >/dev/null || fail "no main window"
wmctrl -c "Startup Quit Page"
wait_for_client_window "Terminate asked 1" 20 >/dev/null || fail "the page was not asked"
sleep 1
kill -0 "$HOST_PID" 2>/dev/null || fail "the host quit although the page refused"
wait_for_client_window "Terminate asked 1" 1 >/dev/null || fail "the main window went away"
stop_pids "$HOST_PID"

start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-quit.html"
wait_for_client_window "Startup Quit Page" 60 >/dev/null || fail "no main window"
wmctrl -c "Startup Quit Page"
wait_for_exit "$HOST_PID" 20 || fail "the host did not end after the main window closed"
wait "$HOST_PID" || fail "the host ended with status $?"
HOST_PID=""
