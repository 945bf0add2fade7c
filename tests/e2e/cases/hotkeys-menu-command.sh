# A global hot key in the real host: the page registers Control+Shift+K with
# a menu item's tag; the key is pressed (XTEST, through xdotool) while another
# X client has the focus, and the page's menu-command callback receives the
# tag. After unregisterHotKey the key goes to the focused client again.

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/hotkeys-menu-command.html"
expect_window "HK ready" 60

# The other client: a plain GTK window that prints the keys it receives.
cat >"$state_dir/other-client.py" <<'PY'
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk
window = Gtk.Window(title="HK Other Client")
window.connect("key-press-event",
               lambda w, e: print(Gdk.keyval_name(e.keyval), flush=True) or True)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
PY
/usr/bin/python3 "$state_dir/other-client.py" >"$state_dir/other-keys" 2>"$state_dir/other.log" &
EXTRA_PIDS+=($!)
other=$(wait_for_window "HK Other Client" 30) || fail "the other client has no window: $(cat "$state_dir/other.log")"

press() {
  xdotool windowfocus "$other"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+shift+k
}

press
if ! wait_for_window "HK 4242 released" 30 >/dev/null; then
  xwininfo -root -children 2>/dev/null | grep -F '"HK' >&2 || true
  fail "the page's menu-command callback did not receive the hot key's tag"
fi
sleep 0.5
grep -qx 'K' "$state_dir/other-keys" && fail "the focused client received the grabbed key too"

# Released: the key reaches the focused client, and the page hears nothing.
press
for ((i = 0; i < 50; i++)); do
  grep -qx 'K' "$state_dir/other-keys" && break
  sleep 0.2
done
grep -qx 'K' "$state_dir/other-keys" || fail "the released key did not reach the focused client"
wait_for_window "HK 4242 released" 2 >/dev/null || fail "the page heard the released key"
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
