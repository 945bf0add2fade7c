# A finished download is a desktop notification with "Open" and "Show in
# Folder" (read off the bus against dunst), not a dialog; a download that
# breaks off is a notification with the failure text and no actions.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
export NO_AT_BRIDGE=1
start_dunst
monitor_bus
cp -r "$here/pages" "$state_dir/pages"
head -c 200000 /dev/urandom >"$state_dir/pages/payload.bin"
start_loopback_server "$state_dir/pages" "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-download.html"
dialog=$(wait_for_window "Save File" 60) || fail "no save dialog"
sleep 1
xdotool windowfocus "$dialog" key Return
expect_displayed 1 30
sleep 1
calls=$(/usr/bin/python3 "$toasts_dir/notify-calls.py" "$state_dir/bus-monitor.log")
/usr/bin/python3 - "$calls" <<'PY' || fail "Notify arguments: $calls"
import json, sys
call = json.loads(sys.argv[1].splitlines()[-1])
assert call["summary"] == "File Download", call
assert call["body"] == "File &quot;port.bin&quot; downloaded successfully.", call
assert call["actions"] == ["default", "", "open", "Open", "show-in-folder", "Show in Folder"], call
assert call["hints"].get("desktop-entry") == "org.nimbral.Nimbral", call
PY
if wait_for_window "File Download" 1 >/dev/null; then fail "a download dialog came as well"; fi

# A download that breaks off.
: >"$state_dir/broken-port"
/usr/bin/python3 "$toasts_dir/broken-download-server.py" >"$state_dir/broken-port" \
  2>"$state_dir/broken-server.log" &
EXTRA_PIDS+=($!)
wait_for_output "$state_dir/broken-port" "$!" || fail "the broken server did not start"
stop_pids "$HOST_PID"
HOST_PID=""
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$(head -n1 "$state_dir/broken-port")/"
dialog=$(wait_for_window "Save File" 60) || fail "no save dialog for the broken download"
sleep 1
xdotool windowfocus "$dialog" key Return
expect_displayed 2 30
sleep 1
calls=$(/usr/bin/python3 "$toasts_dir/notify-calls.py" "$state_dir/bus-monitor.log")
/usr/bin/python3 - "$calls" <<'PY' || fail "Notify arguments: $calls"
import json, sys
call = json.loads(sys.argv[1].splitlines()[-1])
assert call["summary"] == "File Download", call
assert call["body"] == "File &quot;broken.bin&quot; failed to download.", call
assert call["actions"] == ["default", ""], call
PY
if wait_for_window "File Download" 1 >/dev/null; then fail "a download dialog came as well"; fi
