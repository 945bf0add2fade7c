# The tray item, the launcher badge, the page context menu and the main
# menu's accelerators, in a private session bus with a real tray watcher.
#   - the page's dock items appear in the exported dbusmenu layout (labels,
#     disabled, check marks, radio, separators, submenus) with the host's own
#     items after them, and follow the page's updates;
#   - a badge subscriber sees the launcher entry's Update signal, and Query
#     answers the current state;
#   - a right click on a link shows the context menu; its first item copies
#     the link, and Ctrl+V (the main menu's Paste) pastes it into a field;
#   - Ctrl+Q (the main menu's Quit) ends the host.

# shellcheck source=../startup-buses.sh
source "$here/startup-buses.sh"
start_session_bus

status-notifier-watcher >"$state_dir/watcher.log" 2>&1 &
EXTRA_PIDS+=($!)
dbus-monitor --session "type='signal',interface='com.canonical.Unity.LauncherEntry'" \
  >"$state_dir/badge.log" 2>&1 &
EXTRA_PIDS+=($!)

tray="$here/menus-tray.py"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/menus-tray.html"
window=$(wait_for_window "Menus Ready" 90) || fail "the page did not load"

# Waits until the tray layout holds a line matching $1 (a grep pattern).
wait_for_layout() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$tray" layout >"$state_dir/layout.json" 2>/dev/null && grep -q "$1" "$state_dir/layout.json" && return 0
    sleep 0.2
  done
  echo "--- tray layout" >&2
  cat "$state_dir/layout.json" >&2 || true
  return 1
}

wait_for_layout '"label": "Dock One"' || fail "the dock items never reached the tray"
expect_item() { # pattern, what
  grep -q "$1" "$state_dir/layout.json" || { cat "$state_dir/layout.json" >&2; fail "$2"; }
}
expect_item '"depth": 0, "label": "Dock One", "enabled": true' "Dock One"
expect_item '"label": "Disabled", "enabled": false' "a disabled item"
expect_item '"label": "Checked".*"toggle-type": "checkmark", "toggle-state": 1' "a checked item"
expect_item '"label": "Radio".*"toggle-type": "radio", "toggle-state": 0' "a radio-marked item"
expect_item '"label": "Sub".*"submenu": "submenu"' "a submenu"
expect_item '"depth": 1, "label": "Inner"' "the submenu's item"
expect_item '"label": "Show Nimbral"' "the host's Show item"
expect_item '"label": "Quit"' "the host's Quit item"
[[ $(grep -c '"type": "separator"' "$state_dir/layout.json") -ge 2 ]] || fail "separators missing"
# The page's items come first, the host's after them.
[[ $(head -n1 "$state_dir/layout.json") == *'"Dock One"'* ]] || fail "the host's items come first"
[[ $("$tray" status) == Active ]] || fail "the tray item is not active"

# The badge: count 7, visible; Query answers the same.
for ((i = 0; i < 50; i++)); do
  grep -q 'int64 7' "$state_dir/badge.log" && break
  sleep 0.2
done
grep -q 'string "application://org.nimbral.Nimbral.desktop"' "$state_dir/badge.log" || fail "no badge signal"
grep -A3 '"count-visible"' "$state_dir/badge.log" | grep -q 'boolean true' || fail "badge not visible"
badge_sender=$(grep 'member=Update' "$state_dir/badge.log" | sed -n 's/.*sender=\([^ ]*\).*/\1/p' | head -n1)
gdbus call --session -d "$badge_sender" \
  -o /com/canonical/unity/launcherentry/nimbral -m com.canonical.Unity.LauncherEntry.Query \
  >"$state_dir/query.txt" || fail "Query failed"
grep -q "'count': <int64 7>" "$state_dir/query.txt" || fail "Query: $(cat "$state_dir/query.txt")"

# Updates follow: renamed, deleted, badge cleared.
echo update >"$state_dir/pages/menus-step.txt"
expect_window "Menus Updated" 30
wait_for_layout '"label": "Dock Renamed"' || fail "the tray did not follow the update"
grep -q '"label": "Disabled"' "$state_dir/layout.json" && fail "a deleted item stayed"
for ((i = 0; i < 50; i++)); do
  grep -q 'int64 0' "$state_dir/badge.log" && break
  sleep 0.2
done
grep -q 'int64 0' "$state_dir/badge.log" || fail "the cleared badge was not signalled"
"$tray" click "Dock Renamed" || fail "cannot click a dock item"
sleep 0.5
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited after a tray click"

# Context menu on the link: the first item is Copy Link.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool mousemove --window "$window" 100 150 click 3
sleep 1.5
xdotool key Down Return
for ((i = 0; i < 30; i++)); do
  [[ $(xclip -o -selection clipboard 2>/dev/null || true) == "https://example.org/linked?x=1" ]] && break
  sleep 0.2
done
[[ $(xclip -o -selection clipboard 2>/dev/null || true) == "https://example.org/linked?x=1" ]] ||
  fail "Copy Link did not put the link on the clipboard"

# Ctrl+V in the field: the main menu's Paste.
xdotool mousemove --window "$window" 100 390 click 1
sleep 0.5
xdotool key ctrl+v
expect_window "field:https://example.org/linked?x=1" 20

# Ctrl+Q: the main menu's Quit ends the host.
xdotool key ctrl+q
for ((i = 0; i < 100; i++)); do
  kill -0 "$HOST_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$HOST_PID" 2>/dev/null && fail "Ctrl+Q did not end the host"
HOST_PID=""
