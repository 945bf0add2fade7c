# A notification the page shows through its service worker registration
# reaches the host's notifier (the program's desktop entry, against dunst),
# not WebKit's own.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_dunst
monitor_bus
start_toast_host toasts-worker.html
expect_title "registration shown" 60
expect_displayed 1 10
calls=$(/usr/bin/python3 "$toasts_dir/notify-calls.py" "$state_dir/bus-monitor.log")
/usr/bin/python3 - "$calls" <<'PY' || fail "Notify arguments: $calls"
import json, sys
call = json.loads(sys.argv[1].splitlines()[-1])
assert call["summary"] == "From the registration", call
assert call["hints"].get("desktop-entry") == "org.nimbral.Nimbral", call
PY
