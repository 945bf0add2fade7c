# The start page is down: the offline page appears. Once the service is up,
# the page goes back to the start page by itself, with nobody pressing its
# button (it asks the start address again with a growing pause).
mkdir -p "$state_dir/pages"
cp "$here/pages/title.html" "$state_dir/pages/"
port=$(closed_port)
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$port/title.html"
expect_window "Cannot connect" 90
# A few failed probes first, so the pause has grown past its first step.
sleep 5
start_loopback_server "$state_dir/pages" "$state_dir" "$port"
expect_window "E2E Start Page" 45
