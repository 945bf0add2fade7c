# A page opens 300 windows back to back (half blank, half of its own origin):
# the loop ends, every window gets its objects, the page's own bridge still
# answers, and no window.open lasts the host's call time-out (the host would
# then have waited for the page while the page, inside window.open, waited
# for the host). The web process must keep its bridge connection.
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" \
  --appsrc="http://127.0.0.1:$SERVER_PORT/window-burst.html?count=${BURST_COUNT:-300}&timeout=2000" \
  --bridge-call-timeout-ms=2000
deadline=$((SECONDS + 200))
titles=""
while ((SECONDS < deadline)); do
  titles=$(xwininfo -root -tree 2>/dev/null | grep -o '"Burst [^"]*"' | grep -v '"Burst Child"' || true)
  grep -qE '"Burst (PASS|FAIL)' <<<"$titles" && break
  kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
  sleep 1
done
echo "result: $titles"
if ! grep -q '"Burst PASS' <<<"$titles"; then
  xwininfo -root -tree 2>/dev/null | grep -oE '"[^"]+"' | sort | uniq -c | sort -rn | head >&2 || true
  fail "no passing burst (titles: ${titles:-none})"
fi
# Web processes write to the host's standard error.
if grep -E 'connection to the host closed' "$state_dir/host.log" >&2; then
  fail "a web process lost its bridge connection during the burst"
fi
