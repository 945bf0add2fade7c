# A start URL that WebKit refuses without a load error (a restricted port)
# still gives the person a window: the offline page, after a bounded time.
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:9/"
expect_window "Cannot connect" 60
