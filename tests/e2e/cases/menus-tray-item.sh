# The tray item as tray hosts read it, in a private session bus with a real
# StatusNotifierWatcher and openbox:
#   - the item and its menu answer the published interface definitions;
#   - tool tip with the name and the unread count, a pixmap with the badge,
#     the icon folder of the application folder, ItemIsMenu false, WindowId;
#   - a checkable item that is off still exports its toggle type;
#   - Activate brings a minimised window back and a second Activate leaves it
#     shown; SecondaryActivate does the same; ContextMenu answers;
#   - the attention request sets NeedsAttention, and its end sets Active.

# shellcheck source=../startup-buses.sh
source "$here/startup-buses.sh"
# shellcheck source=../windows-wm.sh
source "$here/windows-wm.sh"
start_session_bus

status-notifier-watcher >"$state_dir/watcher.log" 2>&1 &
EXTRA_PIDS+=($!)

tray="$here/menus-tray.py"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/tray-item.html"
# The window manager reparents the window: looked up by name in the whole tree.
for ((i = 0; i < 450; i++)); do
  window=$(xdotool search --onlyvisible --name '^Tray Ready$' 2>/dev/null | head -n1 || true)
  [[ -n "$window" ]] && break
  sleep 0.2
done
[[ -n "$window" ]] || fail "the page did not load"
step() { # name
  echo "$1" >"$state_dir/pages/tray-step.txt"
}
# Waits until the item's properties match $1 (a grep pattern).
wait_for_props() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$tray" props >"$state_dir/props.json" 2>/dev/null && grep -q "$1" "$state_dir/props.json" &&
      return 0
    sleep 0.2
  done
  cat "$state_dir/props.json" >&2 || true
  return 1
}

wait_for_props '"3 unread messages"' || fail "no tool tip with the unread count"
"$tray" interfaces >"$state_dir/interfaces.txt" || {
  cat "$state_dir/interfaces.txt" >&2
  fail "the item differs from the interface definitions"
}
python3 - "$state_dir/props.json" "$build/app/Resources/icons" "$window" <<'PY' || fail "item properties"
import json, os, sys
props = json.load(open(sys.argv[1]))
problems = []
def expect(key, value):
    if props.get(key) != value:
        problems.append("%s is %r, not %r" % (key, props.get(key), value))
expect("ItemIsMenu", False)
expect("Status", "Active")
expect("Title", "Nimbral")
expect("Category", "Communications")
expect("Menu", "/MenuBar")
expect("XAyatanaLabel", "3")
expect("WindowId", int(sys.argv[3]))
if props["ToolTip"][2:] != ["Nimbral", "3 unread messages"]:
    problems.append("ToolTip is %r" % props["ToolTip"])
if os.path.realpath(props["IconThemePath"]) != os.path.realpath(sys.argv[2]):
    problems.append("IconThemePath is %r" % props["IconThemePath"])
icon = os.path.join(props["IconThemePath"], "hicolor/32x32/apps/org.nimbral.Nimbral.png")
if not os.path.exists(icon):
    problems.append("no icon at " + icon)
sizes = [p[0] for p in props["IconPixmap"]]
if 22 not in sizes or 32 not in sizes:
    problems.append("pixmap sizes %r" % sizes)
for width, height, length, red in props["IconPixmap"]:
    if length != width * height * 4:
        problems.append("pixmap %dx%d has %d bytes" % (width, height, length))
    if red < width * height // 20:
        problems.append("pixmap %dx%d shows no badge (%d red pixels)" % (width, height, red))
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

"$tray" layout >"$state_dir/layout.json" || fail "no tray layout"
grep -q '"label": "Mute__all".*"toggle-type": "checkmark", "toggle-state": 0' "$state_dir/layout.json" ||
  { cat "$state_dir/layout.json" >&2; fail "a checkable item that is off lost its toggle type"; }
grep -q '"label": "Away".*"toggle-type": "radio", "toggle-state": 1' "$state_dir/layout.json" ||
  fail "the radio item"

# Activate presents; it never hides.
is_viewable() { xwininfo -id "$window" | grep -q "IsViewable"; }
xdotool windowminimize --sync "$window" || fail "cannot minimise"
is_viewable && fail "the window did not minimise"
"$tray" call Activate 5 5 || fail "Activate failed"
for ((i = 0; i < 50; i++)); do is_viewable && break; sleep 0.1; done
is_viewable || fail "Activate did not bring the window back"
"$tray" call Activate 5 5 || fail "a second Activate failed"
sleep 0.5
is_viewable || fail "a second Activate hid the window"
xdotool windowminimize --sync "$window"
"$tray" call SecondaryActivate 5 5 || fail "SecondaryActivate failed"
for ((i = 0; i < 50; i++)); do is_viewable && break; sleep 0.1; done
is_viewable || fail "SecondaryActivate did not bring the window back"
popups() { # override-redirect windows mapped on the root: pop-up menus
  local id count=0
  for id in $(xwininfo -root -children | awk '/^     0x/ { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: yes" || continue
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && count=$((count + 1))
  done
  echo "$count"
}
before=$(popups)
"$tray" call ContextMenu 20 20 || fail "ContextMenu failed"
for ((i = 0; i < 30; i++)); do (($(popups) > before)) && break; sleep 0.1; done
(($(popups) > before)) || fail "ContextMenu showed no menu"
xdotool key Escape
kill -0 "$HOST_PID" || fail "the host exited after ContextMenu"

# The attention request lights NeedsAttention while it runs.
xdotool windowminimize --sync "$window"
step attention
wait_for_props '"Status": "NeedsAttention"' || fail "no NeedsAttention during the attention request"
step calm
wait_for_props '"Status": "Active"' || fail "the status stayed NeedsAttention"
step one
wait_for_props '"1 unread message"' || fail "the tool tip did not follow the count"
