# Helpers for the window cases (sourced by cases/windows-*.sh inside run-e2e).

# Starts openbox on the current DISPLAY and waits until it manages the screen.
start_openbox() {
  HOME="$state_dir/home" openbox --sm-disable >"$state_dir/openbox.log" 2>&1 &
  EXTRA_PIDS+=($!)
  local i
  for ((i = 0; i < 100; i++)); do
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "openbox did not start"
}

# Waits for a window titled "$prefix PASS"; a "$prefix FAIL..." title fails
# the case with that text.
expect_result() { # prefix, seconds
  local prefix=$1 timeout=$2 deadline titles
  deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    titles=$(xwininfo -root -tree 2>/dev/null | grep -o "\"$prefix [^\"]*\"" || true)
    if grep -q "\"$prefix PASS\"" <<<"$titles"; then return 0; fi
    if grep -q "\"$prefix FAIL" <<<"$titles"; then fail "$titles"; fi
    kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
    sleep 0.3
  done
  fail "no result for $prefix (titles: ${titles:-none})"
}

# Starts Xorg with the dummy driver and two monitors: DUMMY0 1600 × 1200
# (primary) and DUMMY1 1280 × 1024, by default on its right, top-aligned;
# other xrandr placements of DUMMY1 may be given ("--left-of DUMMY0",
# "--above DUMMY0", "--pos 0x0" with DUMMY0 moved by place_primary_at).
# Returns non-zero (after cleaning up) when Xorg cannot start here.
start_two_screen_xorg() { # [xrandr placement of DUMMY1...]
  TWO_SCREEN_PLACEMENT=("$@")
  ((${#TWO_SCREEN_PLACEMENT[@]})) || TWO_SCREEN_PLACEMENT=(--right-of DUMMY0)
  with_xvfb_lock start_two_screen_xorg_locked
}

# Places both monitors again: DUMMY1 as given, DUMMY0 at the root position
# "XxY" (for layouts that --left-of and --above cannot say).
place_two_screens() { # DUMMY0 position, DUMMY1 position
  local i
  for ((i = 0; i < 5; i++)); do
    xrandr >/dev/null 2>&1
    xrandr --output DUMMY0 --mode 1600x1200 --primary --pos "$1" \
      --output DUMMY1 --mode 1280x1024 --pos "$2" && two_screens_connected && return 0
    sleep 0.5
  done
  return 1
}

# Both outputs report "connected" (GTK 3 leaves out the others). The whole
# listing is read: with "grep -q" and pipefail, xrandr could die of SIGPIPE
# after the match and the test would read that as "not connected".
two_screens_connected() {
  local listing
  listing=$(xrandr 2>/dev/null) || return 1
  grep '^DUMMY0 connected' <<<"$listing" >/dev/null && grep '^DUMMY1 connected' <<<"$listing" >/dev/null
}

start_two_screen_xorg_locked() {
  local number
  for ((number = 60; number < 100; number++)); do
    display_in_use "$number" && continue
    Xorg ":$number" -config "$here/xorg-dummy.conf" -noreset -nolisten tcp \
      -logfile "$state_dir/xorg.log" >"$state_dir/xorg.out" 2>&1 {XVFB_LOCK_FD}>&- &
    XVFB_PID=$!
    local i
    for ((i = 0; i < 50; i++)); do
      xdpyinfo -display ":$number" >/dev/null 2>&1 && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.2
    done
    if xdpyinfo -display ":$number" >/dev/null 2>&1; then
      export DISPLAY=":$number"
      # The dummy driver reports an output as connected only once a client
      # has probed the outputs (a plain query does); GDK never probes.
      for ((i = 0; i < 5; i++)); do
        xrandr >/dev/null 2>&1
        xrandr --addmode DUMMY1 1280x1024 2>/dev/null
        xrandr --output DUMMY0 --mode 1600x1200 --primary \
          --output DUMMY1 --mode 1280x1024 "${TWO_SCREEN_PLACEMENT[@]}" &&
          two_screens_connected && return 0
        sleep 0.5
      done
    fi
    stop_pids "$XVFB_PID"
    XVFB_PID=""
    return 1
  done
  return 1
}
