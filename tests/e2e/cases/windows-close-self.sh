# A popup whose close callback closes it again, then the main window doing the
# same while the application quits: the host lives on after the first and
# exits cleanly after the second.
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-close-self.html"
# PASS: the popup has closed once and the host still serves the main page.
expect_result SelfClose 90
echo quit >"$state_dir/pages/selfclose-step.txt"
for ((i = 0; i < 150; i++)); do
  kill -0 "$HOST_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$HOST_PID" 2>/dev/null && fail "the host is still running after terminate"
status=0
wait "$HOST_PID" || status=$?
HOST_PID=""
((status == 0)) || fail "the host exited with status $status"
