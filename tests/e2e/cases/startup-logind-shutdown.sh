# logind announces a shutdown: the host holds a delay lock while it runs,
# asks the page, and releases the lock when it ends. A page that refuses
# keeps the host, but not the shutdown: the lock goes after logind's delay.
source "$here/startup-buses.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_logind_mock
# A short maximum delay, read by the host when it connects.
logind_call org.freedesktop.DBus.Mock.AddProperty org.freedesktop.login1.Manager \
  InhibitDelayMaxUSec '<uint64 1500000>' >/dev/null
start_xvfb "$state_dir"

# A page that refuses: the host stays, the lock is dropped after the delay.
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-quit.html?veto=1"
expect_window "Startup Quit Page" 60
wait_for_inhibitor_count 1 20 || fail "no shutdown delay lock: $(logind_inhibitors)"
logind_inhibitors | grep -q "'delay'" || fail "the lock is not a delay lock"
announce_shutdown true
expect_window "Terminate asked 1" 20
wait_for_inhibitor_count 0 10 || fail "the lock outlived logind's delay"
kill -0 "$HOST_PID" 2>/dev/null || fail "the host quit although the page refused"
# The shutdown is called off: the lock is taken again.
announce_shutdown false
wait_for_inhibitor_count 1 20 || fail "no new lock after the shutdown was called off"
stop_pids "$HOST_PID"

# A page that agrees: the host quits and the lock goes with it.
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-quit.html"
expect_window "Startup Quit Page" 60
wait_for_inhibitor_count 1 20 || fail "no shutdown delay lock"
announce_shutdown true
wait_for_exit "$HOST_PID" 20 || fail "the host did not quit on shutdown"
wait "$HOST_PID" || fail "the host ended with status $?"
HOST_PID=""
wait_for_inhibitor_count 0 10 || fail "the lock was not released"
