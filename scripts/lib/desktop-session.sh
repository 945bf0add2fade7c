# A private desktop session for running the host without touching the
# user's own: a session bus that activates nothing, gnome-keyring as the
# Secret Service (its login keyring in $HOME, unlocked with a throwaway
# password), dunst as the notification server and a status-notifier watcher
# as the tray host. Source it from bash after scripts/lib/headless.sh; HOME,
# XDG_RUNTIME_DIR and DISPLAY must already point at private ones.

DESKTOP_SESSION_PIDS=()
DESKTOP_SESSION_DIR=""

_desktop_session_fail() {
  echo "desktop session: $*" >&2
  return 1
}

# Waits up to 10 seconds until a name has an owner on the session bus.
_desktop_session_wait_name() { # name
  local i
  for ((i = 0; i < 100; i++)); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true' && return 0
    sleep 0.1
  done
  return 1
}

# Starts every service; exports DBUS_SESSION_BUS_ADDRESS. Logs go to $1.
start_desktop_session() { # state folder
  local dir=$1 address_file i
  DESKTOP_SESSION_DIR=$dir
  mkdir -p "$dir/session-bus"
  cat >"$dir/session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir/session-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  address_file="$dir/session-bus.address"
  : >"$address_file"
  dbus-daemon --config-file="$dir/session-bus.conf" --nofork --print-address=3 3>"$address_file" \
    >>"$dir/session-bus.log" 2>&1 &
  DESKTOP_SESSION_PIDS+=($!)
  wait_for_output "$address_file" "$!" || { _desktop_session_fail "no session bus"; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
  # GTK would start an accessibility bus on it and leave it behind.
  export NO_AT_BRIDGE=1

  printf 'session-only-keyring-password' |
    gnome-keyring-daemon --foreground --unlock --components=secrets >>"$dir/keyring.log" 2>&1 &
  DESKTOP_SESSION_PIDS+=($!)
  _desktop_session_wait_name org.freedesktop.secrets || { _desktop_session_fail "no Secret Service"; return 1; }

  dunst -config "$(dirname "${BASH_SOURCE[0]}")/dunstrc" >>"$dir/dunst.log" 2>&1 &
  DESKTOP_SESSION_PIDS+=($!)
  _desktop_session_wait_name org.freedesktop.Notifications || { _desktop_session_fail "dunst did not start"; return 1; }

  status-notifier-watcher >>"$dir/watcher.log" 2>&1 &
  DESKTOP_SESSION_PIDS+=($!)
  _desktop_session_wait_name org.kde.StatusNotifierWatcher || { _desktop_session_fail "no tray watcher"; return 1; }
  return 0
}

# Stops what start_desktop_session started, newest first.
stop_desktop_session() {
  local i
  for ((i = ${#DESKTOP_SESSION_PIDS[@]} - 1; i >= 0; i--)); do
    stop_pids "${DESKTOP_SESSION_PIDS[i]}"
  done
  DESKTOP_SESSION_PIDS=()
}

# Uses a private home below $1 (the host keeps its data, keyring and chat logs
# there).
use_private_home() { # state folder
  export HOME="$1/home"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# Starts the demo's chat server; sets PEER_PID and PEER_URL. Extra options
# (--interval-ms, --control, ...) are passed on.
start_chat_peer() { # state folder, options...
  local dir=$1 root port_file
  shift
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  port_file="$dir/peer-port"
  : >"$port_file"
  python3 "$root/demo/peer/chatpeer.py" --quiet "$@" >"$port_file" 2>>"$dir/peer.log" &
  PEER_PID=$!
  wait_for_output "$port_file" "$PEER_PID" || { _desktop_session_fail "the chat peer did not start"; return 1; }
  PEER_URL="http://127.0.0.1:$(head -n1 "$port_file")"
}
