# Sizes a page asks for far beyond the screen (2^31 - 1, 10^9, 20000; window,
# minimum content size, toast) under openbox: the window stays within the
# screen, its web process keeps running, the toast window fits the screen.
source "$here/windows-wm.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_openbox
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/windows-clamps.html"
expect_result Clamps 120
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
toast=$(xdotool search --onlyvisible --name '^Notifications$' | head -n1)
[[ -n "$toast" ]] || fail "no toast window"
eval "$(xdotool getwindowgeometry --shell "$toast")"
((WIDTH <= screen_w && HEIGHT <= screen_h && X >= 0 && Y >= 0)) ||
  fail "the toast window is ${WIDTH}x$HEIGHT at $X,$Y on a ${screen_w}x$screen_h screen"
if grep -q 'web process of' "$state_dir/host.log"; then fail "a web process ended"; fi
