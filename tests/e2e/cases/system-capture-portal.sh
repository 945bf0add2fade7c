# app.capture.screen in a Wayland session: the desktop portal's interactive
# screenshot (a stand-in portal on a private session bus). The portal's file
# is handed to the page and deleted; a cancelled request gives null.
source "$here/system-helpers.sh"
start_private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
/usr/bin/python3 - "$state_dir/known.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\x00' + b'\x00\xff\x00' * 5 for _ in range(4))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 5, 4, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY
mkdir -p "$state_dir/portal-files"
echo known >"$state_dir/portal-mode"
"$here/system-mock-portal.py" "$state_dir/portal-mode" "$state_dir/known.png" \
  "$state_dir/portal-files" >"$state_dir/portal.log" 2>&1 &
EXTRA_PIDS+=($!)
wait_for_output "$state_dir/portal.log" "$!" || fail "the stand-in portal did not start"
unset NIMBRAL_CAPTURE_COMMAND
# Windows still go through X11 (the private Xvfb); the session says Wayland.
export WAYLAND_DISPLAY=wayland-nimbral-e2e-none GDK_BACKEND=x11

start_system_page capture
expect_title "Capture Ready" 60
page_step 1
expect_title "Capture 1 5x4 $(base64 -w0 "$state_dir/known.png" | wc -c) iVBORw0KGgoA" 30
grep -qF "('interactive', True)" "$state_dir/portal.log" || fail "the capture was not interactive"
[[ -z $(ls -A "$state_dir/portal-files") ]] || fail "the portal's file was not deleted"
echo cancel >"$state_dir/portal-mode"
page_step 2
expect_title "Capture 2 null" 30
