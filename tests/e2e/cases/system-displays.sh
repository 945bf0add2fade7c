# Displays and "system.displays" on Xorg's dummy driver: monitors switched on,
# moved and made primary with xrandr. Each change fires the event; the page
# then reads the primary first, others relative to its top-left corner, ids
# being the RandR output ids.
source "$here/system-helpers.sh"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_dummy_xorg || fail "no Xorg"
xrandr --output DUMMY0 --mode 1280x1024 --primary
output_id() { # output name
  local hex
  hex=$(xrandr --verbose | awk -v name="$1" '$1 == name { getline; print $2; exit }')
  echo $((hex))
}
first=$(output_id DUMMY0)
second=$(output_id DUMMY1)
[[ $first -gt 0 && $second -gt 0 ]] || fail "no output ids ($first, $second)"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/system.html?displays"
expect_title "Displays $first* 1280x1024+0+0" 60

# The dummy driver reports an output as connected only once a client has
# probed the outputs (plain xrandr does); GDK itself never probes.
xrandr --addmode DUMMY1 1024x768
xrandr --output DUMMY1 --mode 1024x768 --pos 1280x256
xrandr >/dev/null
expect_title "Displays Changed $first* 1280x1024+0+0,$second 1024x768+1280+256" 30
xrandr --output DUMMY1 --primary
expect_title "Displays Changed $second* 1024x768+0+0,$first 1280x1024+-1280+-256" 30
xrandr --output DUMMY1 --off
expect_title "Displays Changed $first* 1280x1024+0+0" 30
