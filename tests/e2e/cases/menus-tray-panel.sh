# The tray item under a real panel (xfce4-panel with its notification area,
# on openbox):
#   - with the panel's StatusNotifierWatcher on the bus, the item registers and
#     the panel draws its icon with the unread badge; a left click on it brings
#     the minimised main window back; a right click shows the menu;
#   - on a bus without any watcher, the host falls back to an XEmbed tray
#     icon, which the same panel docks and draws with the badge; a click on it
#     brings the window back too.
# NIMBRAL_SCREENSHOT_DIR, when set, receives tray.png (the panel with the menu).

# shellcheck source=../startup-buses.sh
source "$here/startup-buses.sh"
# shellcheck source=../windows-wm.sh
source "$here/windows-wm.sh"
command -v xfce4-panel >/dev/null || fail "xfce4-panel is not installed (scripts/install-deps)"
xfconfd=/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd
start_session_bus
panel_bus=$DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cp "$here/tray/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
"$xfconfd" >"$state_dir/xfconfd.log" 2>&1 &
EXTRA_PIDS+=($!)
gdbus wait --session --timeout 20 org.xfce.Xfconf || fail "xfconfd did not start"
xfce4-panel --disable-wm-check >"$state_dir/panel.log" 2>&1 &
EXTRA_PIDS+=($!)
gdbus wait --session --timeout 30 org.kde.StatusNotifierWatcher || fail "the panel has no watcher"

find_window() { # name
  local id i
  for ((i = 0; i < 450; i++)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# The badge's red pixels in the panel's left part (where the icon sits):
# prints the left-most one as "X Y", or nothing.
badge_in_panel() {
  import -window root -crop 300x40+0+0 "$state_dir/panel.png" 2>/dev/null || return 0
  convert "$state_dir/panel.png" txt:- 2>/dev/null |
    awk -F'[ ,:()]+' '$3 > 200 && $4 < 60 && $5 < 60 { print $1, $2; exit }'
}
wait_for_badge() {
  local i found
  for ((i = 0; i < 100; i++)); do
    found=$(badge_in_panel)
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}
is_viewable() { xwininfo -id "$window" | grep -q "IsViewable"; }
comes_back() {
  local i
  for ((i = 0; i < 50; i++)); do is_viewable && return 0; sleep 0.1; done
  return 1
}

# 1. The StatusNotifierItem, drawn by the panel.
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/tray-item.html"
window=$(find_window "Tray Ready") || fail "the page did not load"
read -r bx by <<<"$(wait_for_badge)" || fail "the panel shows no icon with a badge"
[[ -n "$bx" ]] || fail "the panel shows no icon with a badge"
gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
  -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
  grep -q StatusNotifierItem- || fail "the item is not registered with the panel"
# The icon's centre: the badge sits in its lower right quarter.
ix=$((bx - 4)) iy=$((by - 4))
xdotool windowminimize --sync "$window"
xdotool mousemove "$ix" "$iy" click 1
comes_back || fail "a click on the panel's icon did not bring the window back"
xdotool mousemove "$ix" "$iy" click 3
sleep 1.5
if [[ -n "${NIMBRAL_SCREENSHOT_DIR:-}" ]]; then
  import -window root -crop 420x260+0+0 "$NIMBRAL_SCREENSHOT_DIR/tray.png" 2>/dev/null || true
fi
xdotool key Escape
kill "$HOST_PID"
wait "$HOST_PID" 2>/dev/null || true
HOST_PID=""
for ((i = 0; i < 50; i++)); do [[ -z "$(badge_in_panel)" ]] && break; sleep 0.2; done
[[ -z "$(badge_in_panel)" ]] || fail "the icon stayed after the host ended"

# 2. No watcher on the host's bus: an XEmbed icon in the same panel.
start_session_bus
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/tray-item.html"
window=$(find_window "Tray Ready") || fail "the page did not load on the second bus"
read -r bx by <<<"$(wait_for_badge)" || fail "no XEmbed icon with a badge in the panel"
[[ -n "$bx" ]] || fail "no XEmbed icon with a badge in the panel"
DBUS_SESSION_BUS_ADDRESS=$panel_bus gdbus call --session -d org.kde.StatusNotifierWatcher \
  -o /StatusNotifierWatcher -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
  RegisteredStatusNotifierItems | grep -q StatusNotifierItem- &&
  fail "the second host reached the panel's watcher"
ix=$((bx - 4)) iy=$((by - 4))
xdotool windowminimize --sync "$window"
xdotool mousemove "$ix" "$iy" click 1
comes_back || fail "a click on the XEmbed icon did not bring the window back"
