# The demo messenger under real desktop services (dunst, gnome-keyring, a
# tray watcher) and its chat server: one incoming message end to end.
#   - sign-in through the auth object; the credentials are kept under the
#     keyring's password;
#   - sleep (logind's mock) is acknowledged after the page saved its state, and
#     the page reconnects after waking;
#   - status and do-not-disturb from the tray menu reach the page and come back;
#   - a message in a conversation that is not open: a notification naming the
#     contact, with the contact's picture; the launcher badge and the tray
#     item's label count it; the chat log holds it exactly once;
#   - a click on the notification opens that conversation and clears the count;
#   - Ctrl+Q, then a new start: the session comes back from the keyring
#     without signing in again, on the conversation that was open;
#   - a ulo: link handed to a second launch opens its conversation.
# shellcheck source=../../../scripts/lib/desktop-session.sh
source "$root/scripts/lib/desktop-session.sh"
# shellcheck source=../system-helpers.sh
source "$here/system-helpers.sh"
tray="$here/menus-tray.py"

use_private_home "$state_dir"
start_xvfb "$state_dir"
CLEANUP_HOOKS+=(stop_desktop_session)
start_desktop_session "$state_dir" || fail "the desktop session did not start"
dbus-monitor --session "interface='org.freedesktop.Notifications'" \
  "type='signal',interface='com.canonical.Unity.LauncherEntry'" >"$state_dir/bus-monitor.log" 2>&1 &
EXTRA_PIDS+=($!)
start_mock_logind
start_chat_peer "$state_dir" --interval-ms 3600000 --control || fail "the chat peer did not start"
EXTRA_PIDS+=("$PEER_PID")
start_loopback_server "$root/demo" "$state_dir"
page="http://127.0.0.1:$SERVER_PORT/"

start_host "$build/app/bin/nimbral" --appsrc="$page" \
  --clientArgs="peer=$PEER_URL&signin=auto&open=anna&notify-ms=60000"
window=$(wait_for_window "Anna Berg - Nimbral Messenger" 90) || fail "the messenger did not sign in"

# Ready once the event stream is open and the tray menu is the messenger's.
wait_until() { # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
stream_open() { curl -fsS "$PEER_URL/control/stats" | grep -q '"streams": [1-9]'; }
tray_has() { "$tray" layout >"$state_dir/layout.json" && grep -q "$1" "$state_dir/layout.json"; }
tray_ready() { tray_has '"label": "Do not disturb"' 2>/dev/null; }
wait_until 30 stream_open || fail "the page did not open the event stream"
wait_until 30 tray_ready || fail "the tray menu has no status items"
"$tray" layout >"$state_dir/layout.json"
grep -q '"label": "Available".*"toggle-type": "radio", "toggle-state": 1' "$state_dir/layout.json" ||
  fail "the tray does not show the status as a radio item: $(cat "$state_dir/layout.json")"
secret-tool lookup service NimbralAuth account '*' >/dev/null ||
  fail "no keyring item holds the credentials' key"

# Sleep: the page saves its state, then lets the system sleep; after waking
# it listens again.
expect_sleep_locks 1 "awake"
logind_prepare_for_sleep true
expect_sleep_locks 0 "after the page acknowledged sleep"
logind_prepare_for_sleep false
expect_sleep_locks 1 "after wake"
# (the message below comes over the stream the page opens after waking)

# Tray commands reach the page, which updates the tray: status and do-not-disturb.
"$tray" click "Away" || fail "cannot click the tray's Away"
away_checked() { tray_has '"label": "Away".*"toggle-state": 1'; }
wait_until 10 away_checked || fail "the status did not follow the tray"
"$tray" click "Do not disturb"
dnd_checked() { tray_has '"label": "Do not disturb".*"toggle-type": "checkmark", "toggle-state": 1'; }
wait_until 10 dnd_checked || fail "do-not-disturb did not follow the tray"
"$tray" click "Do not disturb"
# (an item whose check is off shows as a plain item)
dnd_off() { tray_has '"label": "Do not disturb"' && ! grep -q '"label": "Do not disturb".*"toggle-state": 1' "$state_dir/layout.json"; }
wait_until 10 dnd_off || fail "do-not-disturb stayed on: $(cat "$state_dir/layout.json")"

text="E2E hello from Ben $$"
curl -fsS "$PEER_URL/control/say?from=ben&text=${text// /+}" >/dev/null || fail "the peer did not post"

# The notification: Notify with the contact's name, text and picture.
notified() { grep -A12 'member=Notify' "$state_dir/bus-monitor.log" | grep -qF "string \"$text\""; }
wait_until 20 notified || fail "no notification for the message"
grep -A12 'member=Notify' "$state_dir/bus-monitor.log" | grep -q 'string "Ben Okafor"' ||
  fail "the notification does not name the contact"
grep -q '"image-data"' "$state_dir/bus-monitor.log" || fail "the notification has no picture"
wait_until 10 bash -c '[[ $(dunstctl count displayed) == 1 ]]' || fail "dunst does not show the notification"

# The count on the launcher badge and on the tray item.
# The count of the newest launcher update.
badge_is() {
  [[ $(awk '/member=Update/ { update = 1 } update && /int64/ { count = $NF; update = 0 }
            END { print count }' "$state_dir/bus-monitor.log") == "$1" ]]
}
wait_until 10 badge_is 1 || fail "the launcher badge did not count the message"
tray_tip_counts_one() { "$tray" props | grep -q '1 unread message'; }
wait_until 10 tray_tip_counts_one ||
  fail "the tray item's tool tip does not count the message: $("$tray" props)"

# One chat-log row.
log="$HOME/Documents/ULO Logs/demo/ben.html"
wait_until 10 test -f "$log" || fail "no chat log at $log"
[[ $(grep -cF "$text" "$log") == 1 ]] || fail "the chat log holds the message $(grep -cF "$text" "$log") times"

# A click on the notification opens the conversation and clears the count.
note=$(xdotool search --classname dunst | head -n1)
[[ -n "$note" ]] || fail "no dunst window"
xdotool mousemove --window "$note" 40 20 click 1
expect_window "Ben Okafor - Nimbral Messenger" 20
wait_until 10 badge_is 0 || fail "the badge was not cleared after reading"
wait_until 10 bash -c '[[ $(dunstctl count displayed) == 0 ]]' || fail "the notification stayed"

# Ctrl+Q ends the host; a new start restores the session from the keyring.
sleep 3  # the page's state reaches its storage
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key ctrl+q
wait_until 20 bash -c "! kill -0 $HOST_PID 2>/dev/null" || fail "Ctrl+Q did not end the host"
wait "$HOST_PID" 2>/dev/null || true
start_host "$build/app/bin/nimbral" --appsrc="$page" --clientArgs="peer=$PEER_URL"
if ! wait_for_window "Ben Okafor - Nimbral Messenger" 60 >/dev/null; then
  fail "the session was not restored: $(xwininfo -root -children | grep -o '"[^"]*Nimbral Messenger"' | head -n1)"
fi
[[ $(grep -cF "$text" "$log") == 1 ]] || fail "the restart logged the message again"

# A ulo: link given to a second launch opens that conversation in the first.
"$build/app/bin/nimbral" "ulo:chat?with=dmitri" >>"$state_dir/second.log" 2>&1 ||
  fail "the second launch failed"
expect_window "Dmitri Volkov - Nimbral Messenger" 30
