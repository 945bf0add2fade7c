# A page whose listeners hang: the host stays usable, WebKit's report of the
# hung web process brings up "The page is not responding", and once the page
# answers again it works as before.
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/bridge-hang.html" \
  --bridge-call-timeout-ms=2000
window=$(wait_for_window "Hang Started" 60) || fail "the page did not start"
sleep 3
# Input for the hung page (below the menu bar) makes WebKit check whether its
# process responds.
xdotool mousemove --window "$window" 200 200 click 1 key a 2>/dev/null || true
expect_window "The page is not responding" 40
# Ten listeners in one page, one exchange: all ran once the page was free.
expect_window "Hang Over 10 2" 60
