# Private message buses for the start-up cases: a session bus that activates
# nothing, a system bus, and python3-dbusmock's logind on it. Sourced by
# cases/startup-*.sh and cases/menus-tray.sh (run-e2e's helpers are in scope).

# Starts a bus daemon of its own; sets BUS_ADDRESS. (Not to be called in a
# command substitution: the daemon's pid must reach EXTRA_PIDS.)
start_private_bus() { # name
  local name=$1 conf="$state_dir/$1-bus.conf" address_file="$state_dir/$1-bus.address"
  mkdir -p "$state_dir/$name-bus"
  cat >"$conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$state_dir/$name-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  : >"$address_file"
  dbus-daemon --config-file="$conf" --nofork --print-address=3 3>"$address_file" \
    >>"$state_dir/$name-bus.log" 2>&1 &
  EXTRA_PIDS+=($!)
  wait_for_output "$address_file" "$!" || fail "the $name bus did not start"
  BUS_ADDRESS=$(head -n1 "$address_file")
}

start_session_bus() {
  start_private_bus session
  export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
  # GTK would start an accessibility bus on it and leave it behind.
  export NO_AT_BRIDGE=1
}

# logind's mock on a private system bus; extra dbusmock parameters may be given.
start_logind_mock() {
  start_private_bus system
  export DBUS_SYSTEM_BUS_ADDRESS=$BUS_ADDRESS
  /usr/bin/python3 -m dbusmock --system --template logind >>"$state_dir/logind.log" 2>&1 &
  EXTRA_PIDS+=($!)
  gdbus wait --system --timeout 20 org.freedesktop.login1 || fail "logind mock did not start"
}

logind_call() { # method, arguments...
  gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    --method "$@"
}

# The inhibitors logind holds, one "what who why mode" tuple per line.
logind_inhibitors() {
  logind_call org.freedesktop.login1.Manager.ListInhibitors
}

wait_for_inhibitor_count() { # count, seconds
  local count=$1 deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    [[ $(logind_inhibitors | grep -o "'shutdown'" | wc -l) == "$count" ]] && return 0
    sleep 0.2
  done
  return 1
}

announce_shutdown() { # true|false
  logind_call org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager \
    PrepareForShutdown b "[<$1>]" >/dev/null
}

wait_for_exit() { # pid, seconds
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.2
  done
  return 1
}

# Like wait_for_window, but also finds windows a window manager has
# reparented into its frames. Prints the window id.
wait_for_client_window() { # title, seconds
  local title=$1 deadline=$((SECONDS + $2)) id
  while ((SECONDS < deadline)); do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      echo "$id"
      return 0
    done
    sleep 0.2
  done
  return 1
}

client_window_count() { # title: visible windows with exactly that title
  xdotool search --onlyvisible --name "^${1}\$" 2>/dev/null | wc -l
}

# The private home's default web browser records the URLs it is given in
# $state_dir/opened-urls (http and https).
install_recording_browser() {
  opened="$state_dir/opened-urls"
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$state_dir/record-url"
  chmod +x "$state_dir/record-url"
  printf '[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' \
    "$state_dir/record-url" >"$XDG_DATA_HOME/applications/e2e-browser.desktop"
  printf '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"
}

wait_for_opened_url() { # url, seconds
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    grep -qxF "$1" "$state_dir/opened-urls" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# python3-dbusmock's notification daemon on the session bus; its calls are
# logged to $state_dir/notifications.log.
start_notification_mock() {
  /usr/bin/python3 -m dbusmock --session --template notification_daemon \
    -l "$state_dir/notifications.log" >>"$state_dir/notification-mock.log" 2>&1 &
  EXTRA_PIDS+=($!)
  gdbus wait --session --timeout 20 org.freedesktop.Notifications ||
    fail "notification mock did not start"
}

notify_count() {
  grep -c ' Notify ' "$state_dir/notifications.log" 2>/dev/null || true
}

start_openbox() {
  openbox --sm-disable >>"$state_dir/openbox.log" 2>&1 &
  EXTRA_PIDS+=($!)
  local i
  for ((i = 0; i < 50; i++)); do wmctrl -m >/dev/null 2>&1 && return 0; sleep 0.2; done
  fail "openbox did not start"
}
