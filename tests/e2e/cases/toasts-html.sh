# HTML toasts in the notification window: placement at the bottom-right of the
# work area, no focus, a real click, the display time from getConfig after
# setNotificationOptions, two in a row, a cancelled one.
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_window_manager
start_toast_host toasts-html.html
expect_title "ready" 60
step() { echo "$1" >"$state_dir/pages/toasts-step.txt"; }

# Geometry of the toast window as "X Y WIDTH HEIGHT".
toast_geometry() {
  local id=$1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
expect_toast_geometry() { # expected "X Y W H", seconds
  local deadline=$((SECONDS + $2)) geometry
  while ((SECONDS < deadline)); do
    geometry=$(toast_geometry "$toast_window")
    [[ $geometry == "$1" ]] && return 0
    sleep 0.2
  done
  fail "the toast window is at \"$geometry\", not \"$1\""
}
expect_unfocused() {
  local focused
  focused=$(xdotool getwindowfocus 2>/dev/null || true)
  [[ $focused != "$toast_window" ]] || fail "the toast window took the focus"
}

step one
toast_window=""
for ((i = 0; i < 150; i++)); do
  toast_window=$(xdotool search --onlyvisible --name '^Notifications$' 2>/dev/null | head -n1 || true)
  [[ -n "$toast_window" ]] && break
  sleep 0.2
done
[[ -n "$toast_window" ]] || fail "no toast window"
expect_title "one shown" 20
# The pointer goes onto the toast before its display time (4 s) is over.
xdotool mousemove 1140 984
expect_toast_geometry "1080 944 200 80" 10
expect_unfocused
# A click inside the content.
xdotool click 1
expect_title "one clicked" 10
expect_unfocused
# The display time does not run out under the pointer.
sleep 5
if xwininfo -root -tree | grep -F "Toasts" | grep -qF "one closed"; then
  fail "the toast went while the pointer was over it"
fi
xdotool mousemove 10 10
expect_title "one closed false" 10
# Left alone, a toast goes after the display time.
step expire
expect_title "five shown" 20
expect_title "five closed false" 20
step two
expect_title "two shown" 20
expect_title "three shown" 20
expect_toast_geometry "1080 864 200 160" 10
# The close control of the upper toast (the first), top right.
xdotool mousemove 1268 876 click 1
expect_title "two closed true" 10
expect_toast_geometry "1080 944 200 80" 10
step cancel
expect_title "four shown" 20
expect_title "four closed false" 20
expect_toast_geometry "1080 944 200 80" 10
