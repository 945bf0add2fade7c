# Helpers for scripts that run the host without a desktop: a private Xvfb,
# a loopback web server, and waiting for a window. Source it from bash.

# Waits up to 10 seconds for process $2 to write something into file $1.
# Fails at once when the process has ended without writing.
wait_for_output() {
  local file=$1 pid=$2 i
  for ((i = 0; i < 100; i++)); do
    [[ -s "$file" ]] && return 0
    kill -0 "$pid" 2>/dev/null || { [[ -s "$file" ]]; return; }
    sleep 0.1
  done
  return 1
}

# Starts a private Xvfb on a free display; sets XVFB_PID and exports DISPLAY.
start_xvfb() {
  local state_dir=$1 display_file
  display_file="$state_dir/xvfb-display"
  : >"$display_file"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$display_file" \
    >"$state_dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  if ! wait_for_output "$display_file" "$XVFB_PID"; then
    echo "Xvfb did not start (see $state_dir/xvfb.log)" >&2
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
}

# Serves a folder on 127.0.0.1 (at a free port, or at $3); sets SERVER_PID
# and SERVER_PORT.
start_loopback_server() {
  local folder=$1 state_dir=$2 serve port_file
  serve="$(dirname "${BASH_SOURCE[0]}")/../serve-loopback"
  port_file="$state_dir/server-port"
  : >"$port_file"
  "$serve" "$folder" ${3:-} >"$port_file" 2>"$state_dir/server.log" &
  SERVER_PID=$!
  if ! wait_for_output "$port_file" "$SERVER_PID"; then
    echo "loopback server did not start" >&2
    return 1
  fi
  SERVER_PORT=$(head -n1 "$port_file")
}

# Prints the id of a viewable top-level window whose title is exactly $1,
# waiting up to $2 seconds. Fails when none appears.
wait_for_window() {
  local title=$1 timeout=$2 deadline id
  deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    id=$(xwininfo -root -children 2>/dev/null | grep -F -- "\"$title\": (" |
      awk '{ print $1 }' | head -n1)
    if [[ -n "$id" ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Stops the given processes (and waits for them); ignores ones already gone.
stop_pids() {
  local pid
  for pid in "$@"; do
    [[ -n "$pid" ]] && { kill "$pid" 2>/dev/null || true; }
  done
  for pid in "$@"; do
    [[ -n "$pid" ]] && { wait "$pid" 2>/dev/null || true; }
  done
  return 0
}
