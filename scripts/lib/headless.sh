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

# Xvfb servers that are left to pick their own display probe the displays in
# use and take away the socket files of running servers. Instead, each script
# here picks a display no server has locked, starts Xvfb on it, and does that
# while holding this lock so that two scripts never pick the same one.
XVFB_LOCK_FILE=${XVFB_LOCK_FILE:-/tmp/nimbral-xvfb-$(id -u).lock}

# The lock is held through an open descriptor; processes started meanwhile
# must close it (see start_xvfb_locked), or they would hold the lock too.
with_xvfb_lock() { # command...
  local status=0
  exec {XVFB_LOCK_FD}>>"$XVFB_LOCK_FILE"
  flock "$XVFB_LOCK_FD"
  "$@" || status=$?
  exec {XVFB_LOCK_FD}>&-
  return "$status"
}

# Starts a private Xvfb on a free display; sets XVFB_PID and exports DISPLAY.
# -noreset: by default the server resets when its last client leaves, and a
# client that connects during the reset (the host starting while a probe like
# xwininfo has just disconnected) is refused.
# Returns once the display answers.
start_xvfb() {
  with_xvfb_lock start_xvfb_locked "$1"
}

# A display is in use when a server has locked it or answers on it (a socket
# file without a server is left over from a killed one; Xvfb replaces it).
display_in_use() {
  [[ -e /tmp/.X$1-lock ]] && return 0
  [[ -e /tmp/.X11-unix/X$1 ]] && xdpyinfo -display ":$1" >/dev/null 2>&1
}

start_xvfb_locked() {
  local state_dir=$1 display_file number
  display_file="$state_dir/xvfb-display"
  for ((number = 10; number < 100; number++)); do
    display_in_use "$number" && continue
    : >"$display_file"
    Xvfb ":$number" -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset \
      9>"$display_file" >>"$state_dir/xvfb.log" 2>&1 {XVFB_LOCK_FD}>&- &
    XVFB_PID=$!
    if wait_for_output "$display_file" "$XVFB_PID"; then
      export DISPLAY=":$number"
      xdpyinfo >/dev/null 2>&1 && return 0
      echo "Xvfb on $DISPLAY does not answer" >>"$state_dir/xvfb.log"
    fi
    stop_pids "$XVFB_PID"
    XVFB_PID=""
  done
  echo "Xvfb did not start (see $state_dir/xvfb.log)" >&2
  return 1
}

# Stops the server start_xvfb started.
stop_xvfb() {
  [[ -n "${XVFB_PID:-}" ]] || return 0
  with_xvfb_lock stop_pids "$XVFB_PID"
  XVFB_PID=""
}

# Prints what is known about the private Xvfb, for a failure report.
describe_xvfb() {
  local state_dir=$1
  if [[ -n "${XVFB_PID:-}" ]] && kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "Xvfb $DISPLAY is running (pid $XVFB_PID)"
  else
    echo "Xvfb ${DISPLAY:-} is not running"
  fi
  [[ -s "$state_dir/xvfb.log" ]] && tail -n 20 "$state_dir/xvfb.log"
  return 0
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

# Removes a scratch folder. Web processes of a stopped host may still be
# writing caches into it for a moment, so removal is tried a few times; it
# never fails the caller.
remove_scratch() {
  local folder=$1 i
  for ((i = 0; i < 10; i++)); do
    rm -rf "$folder" 2>/dev/null && return 0
    sleep 0.2
  done
  echo "could not remove $folder" >&2
  return 0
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
