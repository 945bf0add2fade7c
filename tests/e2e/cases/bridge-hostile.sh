# A hostile page in the real host: recursion through the host, awkward strings
# and values past the limits end with the host's own exceptions and leave the
# stack small; a new window still works. Then its web process is killed: the
# page reloads once (the window keeps a title meanwhile), and a second crash within a minute shows the host's own
# error page. The start URL carries a token, which no log line may show.
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" \
  --appsrc="http://127.0.0.1:$SERVER_PORT/bridge-hostile.html?access_token=e2e-secret-token#e2e-fragment" \
  --bridge-call-timeout-ms=2000
if ! window=$(wait_for_window "Hostile OK" 90); then
  xwininfo -root -children 2>/dev/null | grep -F '"Hostile' >&2 || true
  fail "the page's checks did not pass"
fi
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
stack_kb=$(awk '/^VmStk:/ { print $2 }' "/proc/$HOST_PID/status")
((stack_kb < 2048)) || fail "the host's stack grew to $stack_kb kB"

# The web processes the host started (descendants of the host, by pid).
web_processes() {
  local pids=("$HOST_PID") found=() pid child
  while ((${#pids[@]})); do
    pid=${pids[0]}
    pids=("${pids[@]:1}")
    for child in $(ps -o pid= --ppid "$pid"); do
      pids+=("$child")
      [[ $(ps -o comm= -p "$child") == WebKitWebProces* ]] && found+=("$child")
    done
  done
  echo "${found[@]}"
}
kill_web_processes() {
  local pids
  pids=$(web_processes)
  [[ -n "$pids" ]] || fail "no web process found"
  # shellcheck disable=SC2086
  kill -KILL $pids
}

kill_web_processes
# The window keeps a title while the page reloads.
for ((i = 0; i < 25; i++)); do
  title=$(xdotool getwindowname "$window" 2>/dev/null || true)
  [[ -n "$title" ]] || fail "the window lost its title during the crash reload"
  sleep 0.2
done
grep -q 'reloading the page' "$state_dir/host.log" || fail "the crash was not logged with a reload"
grep -qF 'bridge-hostile.html?' "$state_dir/host.log" || fail "the crash line does not name the page"
if grep -qE 'e2e-secret-token|e2e-fragment' "$state_dir/host.log"; then
  fail "a log line shows the start URL's query or fragment"
fi
expect_window "Hostile OK" 90
kill_web_processes
expect_window "Page stopped working" 60
