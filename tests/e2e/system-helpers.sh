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
