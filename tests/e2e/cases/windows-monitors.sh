# A second monitor left of, above, and left of and above the primary one (Xorg
# with the dummy driver; the primary monitor is then not at the root origin):
# window features, moveTo, center, fitToScreen, display and
# isRectVisibleToUser all measure from the primary monitor's top-left corner.
source "$here/windows-wm.sh"
start_two_screen_xorg --left-of DUMMY0 || fail "Xorg with the dummy video driver cannot start"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_openbox
# Second monitor's root position, primary's root position, the second
# monitor's top-left corner in web coordinates.
layouts=("0x0 1280x0 -1280,0" "0x0 0x1024 0,-1024" "0x0 1280x1024 -1280,-1024")
for layout in "${layouts[@]}"; do
  read -r second_at primary_at web <<<"$layout"
  place_two_screens "$primary_at" "$second_at" || fail "xrandr could not place the monitors"
  xrandr | grep -F ' connected' >&2
  start_host "$build/app/bin/nimbral" \
    --appsrc="http://127.0.0.1:$SERVER_PORT/windows-monitors.html?$web"
  expect_result Monitors 90
  stop_pids "$HOST_PID"
  HOST_PID=""
done
