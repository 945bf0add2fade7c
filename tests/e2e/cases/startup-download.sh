# A download is saved, not discarded: the save dialog offers the suggested
# name (WebKit keeps its last part) in the download folder, Return accepts
# it, the served bytes are written and the "File Download" message follows.
source "$here/startup-buses.sh"
start_session_bus
cp -r "$here/pages" "$state_dir/pages"
head -c 200000 /dev/urandom >"$state_dir/pages/payload.bin"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/startup-download.html"
dialog=$(wait_for_window "Save File" 60) || fail "no save dialog"
sleep 1
xdotool windowfocus "$dialog" key Return
saved="$HOME/Downloads/port.bin"
for ((i = 0; i < 100; i++)); do
  [[ -f $saved ]] && cmp -s "$saved" "$state_dir/pages/payload.bin" && break
  sleep 0.2
done
cmp "$saved" "$state_dir/pages/payload.bin" || fail "the download was not saved as served: $(ls -la "$HOME" "$HOME/Downloads" 2>&1)"
expect_window "File Download" 30
