# Plain notifications on a real notification server (dunst on a private bus):
# a click, a dismissal (with an icon), an expiry, a replacement, the server
# going away.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_dunst
monitor_bus
start_toast_host toasts-plain.html
expect_title "shown 1" 60
expect_displayed 1 10
dunstctl action 0
expect_title "shown 2" 20
grep -q '"image-data"' "$state_dir/bus-monitor.log" || fail "the icon did not reach the server"
dunstctl close
expect_title "closed 2 byUser true" 20
expect_title "shown 3" 20
expect_title "expired 3 byUser false" 20
expect_title "replaced 4 a-close-false b-display" 20
expect_displayed 1 10
stop_dunst
expect_title "gone 4 byUser false" 20
expect_title "error 5 Unable to display." 20
