# The background update check, 10 s after start-up, finds a newer version in
# a feed on the loopback server (plain http allowed by a test switch): one
# desktop notification, remembered across restarts; app.info.update reports
# the version and install() opens its page in the default web browser.
source "$here/startup-buses.sh"
cp -r "$here/pages" "$state_dir/pages"
cat >"$state_dir/pages/feed.xml" <<'FEED'
<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:u="http://example.org/update-feed">
  <channel>
    <title>Releases</title>
    <item><title>Old</title><link>https://example.org/nimbral/7</link><u:version>7.0.0.0</u:version></item>
    <item><title>New</title><link>https://example.org/nimbral/9</link><u:version>9.0.0.0</u:version></item>
  </channel>
</rss>
FEED
start_loopback_server "$state_dir/pages" "$state_dir"
start_session_bus
start_notification_mock
install_recording_browser
copy_app with-config
sed -i "s|<app |<app appcast=\"http://127.0.0.1:$SERVER_PORT/feed.xml\" |" "$app/bin/config.xml"
start_xvfb "$state_dir"

page="http://127.0.0.1:$SERVER_PORT/startup-update.html"
start_host "$app/bin/nimbral" --test-loopback-http-appcast --appsrc="$page?install"
expect_window "No update: No update available" 60
expect_window "Update 9.0.0.0" 40
[[ $(notify_count) == 1 ]] || fail "expected one notification, got $(notify_count)"
grep ' Notify ' "$state_dir/notifications.log" | grep -q '9.0.0.0' ||
  fail "the notification does not name the version"
wait_for_opened_url "https://example.org/nimbral/9" 20 ||
  fail "install() did not open the download page"
grep -q '^UpdateNotifiedVersion=9.0.0.0$' "$XDG_CONFIG_HOME/nimbral/defaults.conf" ||
  fail "the announced version was not remembered"
stop_pids "$HOST_PID"

# The same version is not announced again.
start_host "$app/bin/nimbral" --test-loopback-http-appcast --appsrc="$page"
expect_window "Update 9.0.0.0" 60
sleep 2
[[ $(notify_count) == 1 ]] || fail "the version was announced again"
stop_pids "$HOST_PID"

# Without the test switch a plain-http feed is never fetched.
rm -f "$XDG_CONFIG_HOME/nimbral/defaults.conf"
start_host "$app/bin/nimbral" --appsrc="$page"
expect_window "No update: No update available" 60
sleep 13
expect_window "No update: No update available" 1
[[ $(notify_count) == 1 ]] || fail "a plain-http feed led to a notification"
