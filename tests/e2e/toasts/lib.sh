# Helpers of the toast cases: a private D-Bus session bus that activates no
# services, and dunst on it. Sourced by tests/e2e/cases/toasts-*.sh.
toasts_dir="$here/toasts"

# Starts the bus; exports DBUS_SESSION_BUS_ADDRESS.
start_private_bus() {
  local address_file="$state_dir/bus-address"
  : >"$address_file"
  dbus-daemon --config-file="$toasts_dir/session.conf" --nofork --print-address=1 \
    >"$address_file" 2>"$state_dir/bus.log" &
  EXTRA_PIDS+=($!)
  wait_for_output "$address_file" "$!" || fail "the private bus did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
}

# Starts the stand-in notification server (see notification-server.py) in
# MODE and waits until it owns the notification service's name.
start_notification_server() { # mode
  /usr/bin/python3 "$toasts_dir/notification-server.py" "$1" "$state_dir/server.log" \
    >"$state_dir/server.out" 2>&1 &
  EXTRA_PIDS+=($!)
  local i
  for ((i = 0; i < 50; i++)); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
      grep -q "boolean true" && return 0
    sleep 0.1
  done
}

# Starts dunst on the bus and display; sets DUNST_PID.
start_dunst() {
  dunst -config "$toasts_dir/dunstrc" >"$state_dir/dunst.log" 2>&1 &
  DUNST_PID=$!
  EXTRA_PIDS+=("$DUNST_PID")
  local i
  for ((i = 0; i < 100; i++)); do
    dunstctl count displayed >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "dunst did not start"
}

stop_dunst() {
  kill "$DUNST_PID" 2>/dev/null || true
  wait "$DUNST_PID" 2>/dev/null || true
}

# Waits until dunst shows $1 notifications.
expect_displayed() { # count, seconds
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    [[ $(dunstctl count displayed 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  fail "dunst shows $(dunstctl count displayed) notifications, not $1"
}

# Waits until the page's title, the history of what it saw ("Toasts a | b"),
# holds $1.
expect_title() { # text, seconds
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    xwininfo -root -tree 2>/dev/null | grep -F '"Toasts ' | grep -qF -- "$1" && return 0
    sleep 0.2
  done
  xwininfo -root -tree 2>/dev/null | grep -F '"Toasts' >&2 || true
  fail "the page did not reach \"$1\""
}

start_toast_host() { # page
  cp -r "$here/pages" "$state_dir/pages"
  cp "$root/resources/notification/close.png" "$state_dir/pages/toasts-icon.png"
  start_loopback_server "$state_dir/pages" "$state_dir"
  start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/$1"
}

# Records the notification server's traffic in the state folder (debugging).
monitor_bus() {
  dbus-monitor "interface='org.freedesktop.Notifications'" >"$state_dir/bus-monitor.log" 2>&1 &
  EXTRA_PIDS+=($!)
}

# A window manager, when one is installed, so that focus and placement are
# the window manager's as on a desktop.
start_window_manager() {
  command -v openbox >/dev/null || return 0
  openbox --sm-disable >"$state_dir/openbox.log" 2>&1 &
  EXTRA_PIDS+=($!)
  sleep 0.5
}
