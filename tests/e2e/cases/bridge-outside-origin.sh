# The start page's script sends the window to another origin: that page gets
# no host objects (a script's navigation teaches the allow list nothing), and
# neither does a window it opens, whose blank document it could reach. Back on
# the start page's origin (by a form) the objects work again, in that window
# and in a new one.
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/outside-start.html"
if ! wait_for_window "Outside OK" 60 >/dev/null; then
  xwininfo -root -children 2>/dev/null | grep -F '"Outside' >&2 || true
  fail "the outside page's checks did not pass"
fi
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
