# ulo: URLs reach the running program: one instance per session on a private
# session bus; later launches hand their URLs over and end with 0 before a
# browser starts; the desktop's URL opener (gio open) reaches it through the
# installed desktop entry, which the host made the scheme's default handler.
# URLs wait until the page listens, after the "appcmd" command. The private
# system bus has no logind: URLs must work without it.
source "$here/system-helpers.sh"
start_private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
start_private_bus system
export DBUS_SYSTEM_BUS_ADDRESS=$BUS_ADDRESS

mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
sed "s|^Exec=nimbral|Exec=$build/app/bin/nimbral|" "$root/resources/desktop/org.nimbral.Nimbral.desktop" \
  >"$XDG_DATA_HOME/applications/org.nimbral.Nimbral.desktop"

start_system_page urls --appcmd=ulo:appcmd ulo:first not-a-url
expect_title "Urls Waiting" 60
for ((i = 0; i < 50; i++)); do
  grep -qxF 'x-scheme-handler/ulo=org.nimbral.Nimbral.desktop;' "$XDG_CONFIG_HOME/mimeapps.list" \
    2>/dev/null && break
  sleep 0.2
done
grep -qxF 'x-scheme-handler/ulo=org.nimbral.Nimbral.desktop;' "$XDG_CONFIG_HOME/mimeapps.list" ||
  fail "the host did not become the ulo: handler"

# A later launch: hands over and ends at once, without a window or a web process.
later_launch() { # arguments...
  local started=$SECONDS status=0
  timeout 20 "$build/app/bin/nimbral" "$@" >>"$state_dir/later.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "a later launch ($*) ended with $status"
  ((SECONDS - started < 10)) || fail "a later launch ($*) took $((SECONDS - started)) s"
}
later_launch "ULO:Second?x=1&y=%20" https://elsewhere.example/ ulo:third
later_launch  # no URL: presents the window
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
page_step 1
queued="Urls 0:ulo:appcmd 0:ulo:first 0:ULO:Second?x=1&y=%20 0:ulo:third"
expect_title "$queued" 30
later_launch ulo:later
expect_title "$queued 0:ulo:later" 30
gio open "ulo:from-desktop" || fail "gio open failed"
expect_title "$queued 0:ulo:later 0:ulo:from-desktop" 30
windows=$(xwininfo -root -children | grep -c '"Urls ' || true)
[[ $windows == 1 ]] || fail "$windows host windows, expected 1"
