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
