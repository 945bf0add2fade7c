# The host under weston with a seat: weston's X11 back end inside a virtual
# display gives the compositor a keyboard and a pointer (its headless back end
# has none), so the clipboard crosses from the host's XWayland window to a
# Wayland client, as on a Wayland desktop. The desktop services are D-Bus, as
# under X11: one notification reaches the notification server and the tray
# item registers with the watcher and shows the unread count.
command -v weston >/dev/null && command -v Xwayland >/dev/null && command -v wl-paste >/dev/null ||
  fail "weston, Xwayland and wl-clipboard are needed (scripts/install-deps installs them)"

# shellcheck source=../startup-buses.sh
source "$here/startup-buses.sh"
start_session_bus
status-notifier-watcher >"$state_dir/watcher.log" 2>&1 &
EXTRA_PIDS+=($!)
"$here/toasts/notification-server.py" accept "$state_dir/notify.jsonl" >"$state_dir/notify.log" 2>&1 &
EXTRA_PIDS+=($!)

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"

# shellcheck source=../weston.sh
source "$here/weston.sh"
start_weston wayland-weston-desktop x11-backend.so --width=1024 --height=768

start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/wayland-desktop.html"
# weston's window manager reparents the window: looked up in the whole tree.
window=""
for ((i = 0; i < 450; i++)); do
  window=$(xdotool search --name '^Weston Ready$' 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] ||
  fail "the page did not load under weston: $(xwininfo -root -tree | grep -F '"Weston')"

# The notification server got the page's notification over D-Bus.
grep -qF '"summary": "Weston toast"' "$state_dir/notify.jsonl" ||
  fail "the notification did not reach the server: $(cat "$state_dir/notify.jsonl" 2>/dev/null)"

# The tray item registered with the watcher and carries the unread count.
for ((i = 0; i < 100; i++)); do
  "$here/menus-tray.py" props >"$state_dir/props.json" 2>/dev/null &&
    grep -q '3 unread' "$state_dir/props.json" && break
  sleep 0.1
done
grep -q '3 unread' "$state_dir/props.json" 2>/dev/null ||
  fail "the tray item did not show the unread count: $(cat "$state_dir/props.json" 2>/dev/null)"

# The page's selection, copied with Ctrl+C in the XWayland window, is what a
# Wayland client pastes.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
pasted=""
for ((i = 0; i < 20; i++)); do
  xdotool key --clearmodifiers ctrl+c
  sleep 0.3
  pasted=$(timeout 5 wl-paste --no-newline 2>"$state_dir/wl-paste.log" || true)
  [[ $pasted == "words from the page" ]] && break
done
[[ $pasted == "words from the page" ]] ||
  fail "wl-paste read \"$pasted\", not the page's copied text ($(cat "$state_dir/wl-paste.log"))"
