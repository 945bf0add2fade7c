# A page drives its window under openbox: sizes against innerWidth and
# innerHeight, animated resize, moveTo and onmove, zoom round trip, cloak,
# center, fitToScreen, clamped absurd sizes, appWindows, minimise; then asks
# for attention, which sets the urgency hint.
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-geometry.html"
expect_result Windows 90
window=$(xdotool search --name "^Windows PASS$" | head -n1)
[[ -n "$window" ]] || fail "result window gone"
xprop -id "$window" WM_HINTS | grep -qi urgen || fail "no urgency hint: $(xprop -id "$window" WM_HINTS)"
