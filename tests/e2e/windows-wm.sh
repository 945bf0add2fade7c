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

# Starts Xorg with the dummy driver and two monitors side by side, top-aligned:
# DUMMY0 1600 × 1200 (primary) and DUMMY1 1280 × 1024 on its right. Returns
# non-zero (after cleaning up) when Xorg cannot start here.
start_two_screen_xorg() {
  with_xvfb_lock start_two_screen_xorg_locked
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
      xrandr --addmode DUMMY1 1280x1024 &&
        xrandr --output DUMMY0 --mode 1600x1200 --primary \
          --output DUMMY1 --mode 1280x1024 --right-of DUMMY0 && return 0
    fi
    stop_pids "$XVFB_PID"
    XVFB_PID=""
    return 1
  done
  return 1
}
