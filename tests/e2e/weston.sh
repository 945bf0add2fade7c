# weston with XWayland for the Wayland cases. Sourced by cases/wayland-*.sh
# (run-e2e's helpers are in scope).

# Starts weston with the given back end and options on the socket
# "wayland-e2e" in a private runtime folder, and waits for its XWayland server.
# Exports WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland and DISPLAY (XWayland's) so
# that the host runs as on a Wayland desktop. Skips the case, with weston's own
# words, when weston cannot start on this machine.
start_weston() { # case name, back end, weston options...
  local name=$1 backend=$2 x_display="" i
  export XDG_RUNTIME_DIR="$state_dir/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # Made before weston starts: the background job opens it only after the fork.
  : >"$state_dir/weston.log"
  weston --backend="$backend" --xwayland --socket=wayland-e2e --idle-time=0 "${@:3}" \
    >"$state_dir/weston.log" 2>&1 &
  EXTRA_PIDS+=($!)
  for ((i = 0; i < 100; i++)); do
    x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$state_dir/weston.log" || true)
    [[ -n $x_display ]] && break
    kill -0 "${EXTRA_PIDS[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $x_display ]]; then
    echo "SKIP ($name): weston could not start here ($backend):" >&2
    tail -n 5 "$state_dir/weston.log" >&2
    exit 0
  fi
  export WAYLAND_DISPLAY=wayland-e2e XDG_SESSION_TYPE=wayland DISPLAY=$x_display GDK_BACKEND=x11
}
