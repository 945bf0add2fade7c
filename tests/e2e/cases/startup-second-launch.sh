# A second launch in the same session brings the running host's main window
# forward and ends at once, opening no window of its own.
source "$here/startup-buses.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_session_bus
start_xvfb "$state_dir"
start_openbox

url="http://127.0.0.1:$SERVER_PORT/startup-quit.html"
start_host "$build/app/bin/nimbral" --appsrc="$url"
window=$(wait_for_client_window "Startup Quit Page" 60) || fail "no main window"
xdotool windowminimize "$window"
for ((i = 0; i < 50; i++)); do
  xwininfo -id "$window" | grep -q IsViewable || break
  sleep 0.2
done
xwininfo -id "$window" | grep -q IsViewable && fail "the window could not be minimised"

"$build/app/bin/nimbral" --appsrc="$url" >"$state_dir/second.log" 2>&1 &
second=$!
wait_for_exit "$second" 20 || { stop_pids "$second"; fail "the second launch kept running"; }
wait "$second" || fail "the second launch ended with status $?"
wait_for_client_window "Startup Quit Page" 20 >/dev/null || fail "the main window did not come back"
count=$(client_window_count "Startup Quit Page")
[[ $count == 1 ]] || fail "$count windows titled like the main window"
