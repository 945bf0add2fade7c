# Both takeovers of an earlier client's session, once each, from a database,
# a property list and keyring items made here: the marker and the flag are
# checked on disk, and the earlier client's files stay as they were.
# shellcheck source=../auth-lib.sh
source "$here/auth-lib.sh"

start_private_keyring
store_secret ULOAuth '*' "earlier-client-password"
store_secret ULO bob "bob's pw"

folder="$XDG_DATA_HOME/ULO/localStorage"
database="$folder/http_127.0.0.1_0.localstorage"
mkdir -p "$folder"
auth=$(protect_with_password "earlier-client-password" \
  "ulo:signingInfo?token=tok%20A&sessionKey=key+B")
sqlite3 "$database" \
  "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL);
   INSERT INTO ItemTable VALUES ('_ulo_session-on-127.0.0.1-80-auth-current-userData',
     '{\"userName\":\"alice\",\"auth\":\"$auth\"}');" || fail "cannot make the database"
preferences="$XDG_CONFIG_HOME/Preferences/com.orv.ulo.desktop.plist"
mkdir -p "$(dirname "$preferences")"
cat >"$preferences" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>default_screenname</key>
  <string>bob</string>
</dict>
</plist>
PLIST
before=$(sha256sum "$database" "$preferences")

start_auth_server
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/auth-takeover.html"
expect_page_verdict Takeover 90

marker="$folder/http_127.0.0.1_0.migrated"
[[ -f "$marker" && "$(cat "$marker")" == "Nimbral:8.0.0.6" ]] ||
  fail "marker: $(cat "$marker" 2>&1)"
grep -qx 'ulo_keychain_migrated=true' "$XDG_CONFIG_HOME/nimbral/defaults.conf" ||
  fail "flag not set: $(cat "$XDG_CONFIG_HOME/nimbral/defaults.conf" 2>&1)"
[[ "$(sha256sum "$database" "$preferences")" == "$before" ]] ||
  fail "the earlier client's files changed"
[[ "$(secret-tool lookup service ULO account bob)" == "bob's pw" ]] ||
  fail "the earlier client's keyring item changed"
[[ "$(secret-tool lookup service ULOAuth account '*')" == "earlier-client-password" ]] ||
  fail "the earlier client's protection item changed"
