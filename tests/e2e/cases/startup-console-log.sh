# With switch logging the pages' console messages reach the console log in
# the data folder; without it nothing is written.
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
log="$XDG_DATA_HOME/nimbral/console.log"
page="http://127.0.0.1:$SERVER_PORT/startup-console.html"

start_host "$build/app/bin/nimbral" --appsrc="$page"
expect_window "Console Written" 60
sleep 1
[[ -e $log ]] && fail "a console log was written without switch logging"
stop_pids "$HOST_PID"

start_host "$build/app/bin/nimbral" --logging --appsrc="$page"
expect_window "Console Written" 60
for ((i = 0; i < 50; i++)); do
  grep -q 'Message: hello console log' "$log" 2>/dev/null && break
  sleep 0.2
done
grep -q $'^Message: hello console log\r$' "$log" || fail "no console entry: $(cat "$log" 2>&1)"
grep -qF "$(printf 'Source: %s\r' "$page")" "$log" ||
  fail "no source line: $(cat "$log")"
grep -q $'^Line: 9\r$' "$log" || fail "no line number: $(cat "$log")"
