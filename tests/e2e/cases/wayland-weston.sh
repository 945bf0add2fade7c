# The whole host under a real Wayland compositor: weston's headless back end
# with XWayland. The host runs as it does on a Wayland desktop (WAYLAND_DISPLAY
# and XDG_SESSION_TYPE=wayland set, its windows through XWayland): the window
# maps and the page loads, resizeTo and moveTo answer within the screen, the
# displays are weston's output, a capture goes through the desktop portal, and
# the hot-key port is the desktop portal's, not the X11 grab. (The headless
# back end has no seat: the clipboard, notifications and the tray are tried in
# wayland-weston-desktop, under weston's X11 back end.)
command -v weston >/dev/null && command -v Xwayland >/dev/null ||
  fail "weston and Xwayland are needed (scripts/install-deps installs them)"
[[ -e /usr/lib/x86_64-linux-gnu/libweston-10/headless-backend.so ||
  -n $(find /usr/lib -name 'headless-backend.so' -path '*weston*' 2>/dev/null | head -n1) ]] ||
  fail "weston has no headless back end here"

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"

# shellcheck source=../weston.sh
source "$here/weston.sh"
start_weston wayland-weston headless-backend.so --width=1280 --height=1024

# A private session bus with a stand-in desktop portal that has the Screenshot
# interface and no GlobalShortcuts: captures go through the portal, and the
# host says it has no global hot keys rather than grab keys through XWayland.
source "$here/system-helpers.sh"
start_private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
/usr/bin/python3 -c 'import base64, sys; open(sys.argv[1], "wb").write(base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAUAAAAECAIAAADJUWIXAAAAEElEQVR4nGNg+M+AgkjkAwB93hPt43hHwgAAAABJRU5ErkJggg=="))' \
  "$state_dir/known.png"
mkdir -p "$state_dir/portal-files"
echo known >"$state_dir/portal-mode"
"$here/system-mock-portal.py" "$state_dir/portal-mode" "$state_dir/known.png" \
  "$state_dir/portal-files" >"$state_dir/portal.log" 2>&1 &
EXTRA_PIDS+=($!)
wait_for_output "$state_dir/portal.log" "$!" || fail "the stand-in portal did not start"
unset NIMBRAL_CAPTURE_COMMAND

start_host "$build/app/bin/nimbral" --logging --appsrc="http://127.0.0.1:$SERVER_PORT/wayland.html"
title=""
for ((i = 0; i < 300; i++)); do
  kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited under weston"
  window=$(xdotool search --name '^Wayland ' 2>/dev/null | head -n1 || true)
  if [[ -n $window ]]; then
    title=$(xdotool getwindowname "$window")
    [[ $title == *" capture "* ]] && break
  fi
  sleep 0.2
done
[[ $title == *" capture "* ]] || fail "the page did not load and capture under weston: $title"
echo "under weston: $title"
read -r _ width height x y display count _ capture <<<"$title"
[[ $capture == 5x4 ]] || fail "the capture gave $capture, not the portal's 5x4 picture"
grep -qF "('interactive', True)" "$state_dir/portal.log" || fail "the capture did not go through the portal"
[[ -z $(ls -A "$state_dir/portal-files") ]] || fail "the portal's file was not deleted"
# weston places X windows itself (moveTo is a request it may refuse) and draws
# their frames, whose size the host learns only after the first resize: the
# answer is the asked size, or that size with weston's frame around it.
((width >= 640 && width <= 800 && height >= 480 && height <= 640)) ||
  fail "resizeTo(640, 480) gave ${width}x${height}"
((x >= 0 && x + width <= 1280 && y >= 0 && y + height <= 1024)) ||
  fail "the window is outside weston's output: $x,$y ${width}x${height}"
[[ $display == 1280x1024 && $count == 1 ]] || fail "displays: $display, $count of them"

# No GlobalShortcuts portal on this bus: no global hot key and one log line,
# instead of an X11 grab through XWayland (which would only hear keys while
# one of our windows has the focus).
grep -q "offers no GlobalShortcuts portal" "$state_dir/host.log" ||
  fail "no log line says the portal is missing"
