# Failures told as failures: with no notification server on the bus, and with
# one that refuses every notification, a centre notification ends in its error
# alone (never "display" or "close"), a standard one is closed, and the host
# writes one log line for each notification it could not show.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_toast_host toasts-refused.html

page_title() { xwininfo -root -tree 2>/dev/null | grep -F '"Toasts ' || true; }
expect_not_seen() { # text
  if page_title | grep -qF -- "$1"; then fail "the page saw \"$1\": $(page_title)"; fi
}
expect_log_lines() { # count
  local lines
  lines=$(grep -c "Desktop notification not shown" "$state_dir/host.log" || true)
  [[ $lines == "$1" ]] || fail "$lines log lines about notifications not shown, not $1"
}

echo none >"$state_dir/pages/phase.txt"
expect_title "c-none error Unable to display." 60
expect_title "s-none close" 20
sleep 1
expect_not_seen "c-none display"
expect_not_seen "c-none close"
expect_log_lines 2

start_notification_server refuse
echo refuse >"$state_dir/pages/phase.txt"
expect_title "c-refuse error Unable to display." 20
expect_title "s-refuse close" 20
sleep 1
expect_not_seen "c-refuse display"
expect_not_seen "c-refuse close"
expect_log_lines 4
[[ $(wc -l <"$state_dir/server.log") == 2 ]] || fail "the server got $(wc -l <"$state_dir/server.log") Notify calls, not 2"
