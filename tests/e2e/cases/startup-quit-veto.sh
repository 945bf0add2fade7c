# Closing the main window asks the page; a listener that vetoes keeps the host
# and the main window, also when it opened a window or re-entered the
# handshake before answering.
source "$here/startup-buses.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox

for kind in open reenter; do
  start_host "$build/app/bin/nimbral" \
    --appsrc="http://127.0.0.1:$SERVER_PORT/quit-veto.html?kind=$kind"
  wait_for_client_window "Quit Veto Page" 60 >/dev/null || fail "no main window ($kind)"
  wmctrl -c "Quit Veto Page"
  wait_for_client_window "Quit vetoed $kind .*" 30 >/dev/null || fail "the page was not asked ($kind)"
  sleep 2
  kill -0 "$HOST_PID" 2>/dev/null || fail "the host quit although the page vetoed ($kind)"
  wait_for_client_window "Quit vetoed $kind .*" 1 >/dev/null || fail "the main window went away ($kind)"
  if [[ $kind == open ]]; then
    wait_for_client_window "E2E Start Page" 20 >/dev/null || fail "the listener's window did not open"
    # Asked again, the page vetoes again and the host still runs.
    wmctrl -c "Quit vetoed $kind"
    sleep 2
    kill -0 "$HOST_PID" 2>/dev/null || fail "the host quit at the second request ($kind)"
  fi
  stop_pids "$HOST_PID"
  HOST_PID=""
done
