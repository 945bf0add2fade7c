# A global hot key in a Wayland session: the host binds it through the
# GlobalShortcuts portal (a stand-in from our python3-dbusmock template on a
# private session bus), and the portal's Activated signal reaches the page's
# menu-command callback with the tag.
source "$here/system-helpers.sh"
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || fail "python3-dbusmock is missing (scripts/install-deps)"
start_private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
/usr/bin/python3 -m dbusmock --template "$root/tests/platform/global_shortcuts_portal.py" \
  >"$state_dir/portal.log" 2>&1 &
EXTRA_PIDS+=($!)
portal_call() { # method, arguments...
  gdbus call --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop --method "org.nimbral.test.PortalControl.$1" "${@:2}"
}
for ((i = 0; i < 100; i++)); do
  portal_call BindCount >/dev/null 2>&1 && break
  sleep 0.1
done
portal_call BindCount >/dev/null || fail "the stand-in portal did not start: $(cat "$state_dir/portal.log")"
# Windows still go through X11 (the private Xvfb); the session says Wayland.
export XDG_SESSION_TYPE=wayland GDK_BACKEND=x11

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/hotkeys-portal.html"
expect_window "HKP ready" 60
for ((i = 0; i < 100; i++)); do
  [[ $(portal_call Bound) == *"('hotkey-107-1179648', 'CTRL+SHIFT+k')"* ]] && break
  sleep 0.1
done
bound=$(portal_call Bound)
[[ $bound == *"('hotkey-107-1179648', 'CTRL+SHIFT+k')"* ]] || fail "not bound: $bound $(cat "$state_dir/portal.log")"
sleep 0.5 # the portal's answer follows the bind shortly

portal_call Activate hotkey-107-1179648 >/dev/null || fail "cannot emit Activated"
expect_window "HKP pressed 4242" 30
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
