# Notifications as the desktop's own, read off the bus (dbus-monitor) against
# dunst: the program's desktop entry and icon name, the server's own display
# time, the page's icon fetched with the page's cookie and sent as pixels no
# larger than 128, an icon over the size cap dropped, and a tag shown again
# replacing the notification on screen in place.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_dunst
monitor_bus
big_icon="$build/icons/hicolor/512x512/apps/org.nimbral.Nimbral.png"
[[ -f $big_icon ]] || fail "no 512 px icon at $big_icon"
: >"$state_dir/icon-port"
/usr/bin/python3 "$toasts_dir/icon-server.py" "$big_icon" "$state_dir/icon-requests.log" \
  >"$state_dir/icon-port" 2>"$state_dir/icon-server.log" &
EXTRA_PIDS+=($!)
wait_for_output "$state_dir/icon-port" "$!" || fail "the icon server did not start"
start_toast_host "toasts-look.html?icons=$(head -n1 "$state_dir/icon-port")"
expect_title "shown Look three" 60
expect_displayed 3 10
sleep 1

calls=$(/usr/bin/python3 "$toasts_dir/notify-calls.py" "$state_dir/bus-monitor.log")
echo "$calls" >"$state_dir/notify-calls.json"
/usr/bin/python3 - "$state_dir/notify-calls.json" <<'PY' || fail "Notify arguments: $calls"
import json, sys
calls = {}
for line in open(sys.argv[1]):
    call = json.loads(line)
    calls[call["summary"]] = call
problems = []
def check(what, ok):
    if not ok:
        problems.append(what)
for title, call in calls.items():
    check(title + ": app_icon", call["icon"] == "org.nimbral.Nimbral")
    check(title + ": desktop-entry", call["hints"].get("desktop-entry") == "org.nimbral.Nimbral")
    check(title + ": expire_timeout", call["timeout"] == -1)
    check(title + ": no URL", not any("http" in str(v) for v in call["hints"].values()))
one = calls["Look one"]
check("Look one: image-data", one["hints"].get("image-data") == [128, 128])
check("Look huge: no image", "image-data" not in calls["Look huge"]["hints"])
check("Look two: new", calls["Look two"]["replaces"] == 0)
check("Look three: replaces Look two", calls["Look three"]["replaces"] != 0)
if problems:
    sys.exit("wrong: " + ", ".join(problems))
PY
grep -q "^/icon.png .*toast_session=ok" "$state_dir/icon-requests.log" ||
  fail "the icon was fetched without the page's cookie: $(cat "$state_dir/icon-requests.log")"
