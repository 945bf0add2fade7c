# The start page must carry the configured validity identifier on its head:
# without it (even when its script fakes getAttribute) the offline page
# appears, and the next page is checked again; with it the page is shown.
cp -r "$here/pages" "$state_dir/pages"
cp "$state_dir/pages/startup-invalid.html" "$state_dir/pages/start.html"
start_loopback_server "$state_dir/pages" "$state_dir"
copy_app with-config
sed -i 's|<app |<app validityId="e2e-valid" |' "$app/bin/config.xml"
start_xvfb "$state_dir"
start_host "$app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/start.html"
window=$(wait_for_window "Cannot connect" 60) || fail "the invalid start page was not replaced"

retry_until() { # title: press the offline page's retry button until the title shows
  local i
  for ((i = 0; i < 20; i++)); do
    xdotool windowfocus "$window" key Return 2>/dev/null || true
    wait_for_window "$1" 3 >/dev/null && return 0
  done
  return 1
}

# Retrying reaches the invalid page again, which is checked again.
sleep 1
xdotool windowfocus "$window" key Return
sleep 3
wait_for_window "Startup Invalid Page" 1 >/dev/null && fail "the second load was not checked"
window=$(wait_for_window "Cannot connect" 30) || fail "no offline page after the second load"

cp "$state_dir/pages/startup-valid.html" "$state_dir/pages/start.html"
retry_until "Startup Valid Page" || fail "the valid page was not shown"
