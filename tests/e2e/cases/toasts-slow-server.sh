# A notification server that never answers GetCapabilities holds up nothing
# for long: the first notifications go out within a few seconds, and the
# later ones as well.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_notification_server slow-capabilities
start_toast_host toasts-refused.html
expect_window "Toasts start" 60
echo one >"$state_dir/pages/phase.txt"
expect_title "c-one display" 8
echo two >"$state_dir/pages/phase.txt"
expect_title "c-two display" 4
for ((i = 0; i < 30; i++)); do
  [[ $(wc -l <"$state_dir/server.log") == 4 ]] && break
  sleep 0.1
done
[[ $(wc -l <"$state_dir/server.log") == 4 ]] ||
  fail "the server got $(wc -l <"$state_dir/server.log") Notify calls, not 4"
