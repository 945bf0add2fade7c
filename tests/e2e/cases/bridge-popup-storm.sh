# A page calls window.open 300 times for outside addresses and 20 times for
# blank windows without a user gesture: nothing reaches the default browser (a
# private mimeapps.list whose handler records what it gets) and the blank
# windows teach the allow list nothing. One click lets exactly one outside
# address through, and a new window of the page's own origin still works.
opened="$state_dir/opened-urls"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$state_dir/record-url"
chmod +x "$state_dir/record-url"
printf '[Desktop Entry]\nType=Application\nName=E2E Recorder\nExec=%s %%u\nMimeType=%s\n' \
  "$state_dir/record-url" "x-scheme-handler/http;x-scheme-handler/https;" \
  >"$XDG_DATA_HOME/applications/e2e-recorder.desktop"
printf '[Default Applications]\nx-scheme-handler/http=e2e-recorder.desktop\n%s\n' \
  "x-scheme-handler/https=e2e-recorder.desktop" >"$XDG_CONFIG_HOME/mimeapps.list"

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/popup-storm.html"
window=$(wait_for_window "Storm Ready" 60) || {
  xwininfo -root -children 2>/dev/null | grep -F "Storm" >&2
  fail "the storm page did not get ready"
}
sleep 2
[[ ! -s "$opened" ]] || fail "window.open without a gesture reached the browser: $(head -n3 "$opened")"
# The first clicks may reach the view before it takes input: click until the
# page has seen one (it acts on the first only).
for ((i = 0; i < 20; i++)); do
  xdotool mousemove --window "$window" 200 200 click 1 2>/dev/null || fail "xdotool could not click"
  wait_for_window "Storm OK" 1 >/dev/null && break
done
if ! wait_for_window "Storm OK" 30 >/dev/null; then
  xwininfo -root -children 2>/dev/null | grep -F "\"" >&2
  cat "$opened" >&2 2>/dev/null
  fail "no working new window after the click"
fi
for ((i = 0; i < 50; i++)); do
  [[ -s "$opened" ]] && break
  sleep 0.2
done
sleep 2  # time for any further opens to arrive
[[ "$(cat "$opened" 2>/dev/null)" == "http://outside.example/gesture/0" ]] ||
  fail "one click should open exactly the first address, got: $(cat "$opened" 2>/dev/null)"
