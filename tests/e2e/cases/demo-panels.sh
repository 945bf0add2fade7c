# The demo's developer page in the real host: every panel finds its object and has
# its first call answered (the page's self-test reports in its title).
start_loopback_server "$root/demo" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/developer.html?selftest"
if ! wait_for_window "Demo OK" 90 >/dev/null; then
  xwininfo -root -children 2>/dev/null | grep -F '"Demo' >&2 || true
  fail "not every demo panel reports its object working"
fi
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
