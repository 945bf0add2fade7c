# Helpers of the system-* end-to-end cases, sourced by them (inside run-e2e).

# A private bus (session configuration: anyone may own any name); sets
# BUS_ADDRESS. The daemon's pid joins EXTRA_PIDS.
start_private_bus() { # name
  local file="$state_dir/$1-bus-address"
  : >"$file"
  dbus-daemon --session --nofork --print-address=3 3>"$file" >>"$state_dir/$1-bus.log" 2>&1 &
  EXTRA_PIDS+=($!)
  wait_for_output "$file" "$!" || fail "the $1 bus did not start"
  BUS_ADDRESS=$(head -n1 "$file")
}

# logind from python3-dbusmock's template on a private bus given as the
# system bus.
start_mock_logind() {
  start_private_bus system
  export DBUS_SYSTEM_BUS_ADDRESS=$BUS_ADDRESS
  /usr/bin/python3 -m dbusmock --system --template logind >"$state_dir/logind.log" 2>&1 &
  EXTRA_PIDS+=($!)
  local i
  for ((i = 0; i < 100; i++)); do
    logind_call org.freedesktop.login1.Manager.ListInhibitors >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "mock logind did not start"
}

logind_call() { # method, arguments...
  gdbus call --address "$DBUS_SYSTEM_BUS_ADDRESS" --dest org.freedesktop.login1 \
    --object-path /org/freedesktop/login1 --method "$@"
}

# Emits PrepareForSleep(true|false) as logind.
logind_prepare_for_sleep() { # true|false
  logind_call org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager \
    PrepareForSleep b "[<$1>]" >/dev/null || fail "cannot emit PrepareForSleep"
}

# The number of sleep delay locks logind lists.
sleep_delay_locks() {
  logind_call org.freedesktop.login1.Manager.ListInhibitors | { grep -o "('sleep', [^)]*'delay'" || true; } |
    wc -l
}

# Waits until logind lists $1 sleep delay locks.
expect_sleep_locks() { # count, what
  local i count
  for ((i = 0; i < 50; i++)); do
    count=$(sleep_delay_locks)
    [[ $count == "$1" ]] && return 0
    sleep 0.2
  done
  fail "$2: logind lists $count sleep delay locks, expected $1"
}

# Starts the host on pages/system.html?SCENARIO served from a copy of the pages.
start_system_page() { # scenario, extra host arguments...
  local scenario=$1
  shift
  cp -r "$here/pages" "$state_dir/pages"
  start_loopback_server "$state_dir/pages" "$state_dir"
  start_xvfb "$state_dir"
  start_host "$build/app/bin/nimbral" "$@" \
    --appsrc="http://127.0.0.1:$SERVER_PORT/system.html?$scenario"
}

# Lets the page run its next step (see whenFile in system.html).
page_step() { # number, text
  printf '%s\n' "${2:-go}" >"$state_dir/pages/step-$1.txt.new"
  mv "$state_dir/pages/step-$1.txt.new" "$state_dir/pages/step-$1.txt"
}

# Xorg with the dummy video driver on a free display, instead of Xvfb: its
# outputs can be switched on, moved and resized with xrandr. Sets XVFB_PID
# (so the harness stops it) and exports DISPLAY.
start_dummy_xorg() {
  with_xvfb_lock start_dummy_xorg_locked
}

start_dummy_xorg_locked() {
  local number i
  cat >"$state_dir/dummy-xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2160
  EndSubSection
EndSection
CONF
  for ((number = 10; number < 100; number++)); do
    display_in_use "$number" && continue
    Xorg ":$number" -config "$state_dir/dummy-xorg.conf" -noreset -nolisten tcp \
      -logfile "$state_dir/xorg.log" >>"$state_dir/xorg.out" 2>&1 {XVFB_LOCK_FD}>&- &
    XVFB_PID=$!
    export DISPLAY=":$number"
    for ((i = 0; i < 100; i++)); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    stop_pids "$XVFB_PID"
    XVFB_PID=""
  done
  echo "Xorg with the dummy driver did not start" >&2
  return 1
}

# expect_window, reporting the titles the page shows instead when it fails.
expect_title() { # title, seconds
  if ! wait_for_window "$1" "$2" >/dev/null; then
    echo "--- titles shown:" >&2
    xwininfo -root -children 2>/dev/null | grep -oE '"[A-Z][a-z]+ [^"]*"' >&2 || true
    fail "no viewable window titled \"$1\""
  fi
  kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
}
