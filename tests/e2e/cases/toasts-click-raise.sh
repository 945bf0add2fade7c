# A click on a notification brings the window that posted it forward, over
# the program the user was in, under a window manager with focus-stealing
# prevention (openbox), and then the page hears the click.
command -v openbox >/dev/null || fail "openbox is not installed"
source "$here/toasts/lib.sh"
start_xvfb "$state_dir"
start_private_bus
start_window_manager
start_dunst
start_toast_host toasts-refused.html
expect_title "Toasts start" 60
active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }

xmessage -geometry 700x500+0+0 "another program" &
EXTRA_PIDS+=($!)
other=""
for ((i = 0; i < 100; i++)); do
  [[ -n $other ]] && break
  other=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -n1 || true)
  sleep 0.1
done
[[ -n $other ]] || fail "xmessage did not appear"
xdotool windowactivate --sync "$other" 2>/dev/null || true
# The user works there: the window manager sees a click in it.
xdotool mousemove --window "$other" 300 60 click 1
sleep 0.5
[[ $(active_name) == xmessage ]] || fail "the other program is not active: $(active_name)"

echo one >"$state_dir/pages/phase.txt"
expect_displayed 2 20
sleep 0.5
[[ $(active_name) == xmessage ]] || fail "a notification took the focus: $(active_name)"
dunstctl action 0
expect_title "one click" 10
raised=no
for ((i = 0; i < 50; i++)); do
  [[ $(active_name) == Toasts* ]] && raised=yes && break
  sleep 0.1
done
[[ $raised == yes ]] || fail "the page's window did not come forward; active: $(active_name)"
