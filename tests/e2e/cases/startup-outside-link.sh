# A clicked link outside the allow list opens in the default web browser (a
# recording stand-in) and the page stays; a link on the same site opens inside.
source "$here/startup-buses.sh"
install_recording_browser
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-links.html"
expect_window "Still Here" 60
wait_for_opened_url "http://localhost:$SERVER_PORT/title.html?outside" 20 ||
  fail "the outside link did not reach the default web browser"
expect_window "E2E Start Page" 30
grep -q '127.0.0.1' "$state_dir/opened-urls" && fail "an inside link went to the web browser"
true
