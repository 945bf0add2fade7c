# A page's own confirm and prompt: the host shows them as dialogs titled with
# the asking site (so it knows while the page waits for the person) and the
# answers reach the page: OK, OK with the default text, Escape gives null;
# leaving the page with a beforeunload handler asks the same way.
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/page-dialogs.html" \
  --bridge-call-timeout-ms=2000
dialog_title="http://127.0.0.1:$SERVER_PORT"
for key in Return Return Escape; do
  dialog=$(wait_for_window "$dialog_title" 60) || fail "no dialog for $key"
  xdotool windowfocus "$dialog" key "$key"
  for ((i = 0; i < 50; i++)); do
    xwininfo -id "$dialog" 2>/dev/null | grep -q 'IsViewable' || break
    sleep 0.1
  done
done
window=$(wait_for_window "Dialogs true ann null" 30) || fail "the answers did not reach the page"
# Leaving by a click asks first: Escape stays, Return leaves.
for key in Escape Return; do
  for ((i = 0; i < 20; i++)); do
    xdotool mousemove --window "$window" 200 200 click 1 2>/dev/null || true
    dialog=$(wait_for_window "$dialog_title" 2) && break
  done
  [[ -n "${dialog:-}" ]] || fail "no dialog before leaving the page"
  xdotool windowfocus "$dialog" key "$key"
  sleep 1
  if [[ $key == Escape ]]; then
    wait_for_window "Dialogs true ann null" 5 >/dev/null || fail "the page was left after Escape"
  fi
  dialog=""
done
expect_window "E2E Start Page" 30
