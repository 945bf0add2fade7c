# Chat logs written by a real page into the documents folder that
# user-dirs.dirs names, compared byte for byte; openLog and openLogFolder
# reach the desktop's default handler (a recording stand-in) with the whole
# path. The documents start with an XML declaration, so the desktop takes
# them for application/xhtml+xml.
export TZ=UTC
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
printf 'XDG_DOCUMENTS_DIR="$HOME/My Docs"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
opened="$state_dir/opened-urls"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$state_dir/record-url"
chmod +x "$state_dir/record-url"
printf '[Desktop Entry]\nType=Application\nName=E2E Opener\nExec=%s %%f\nMimeType=text/html;application/xhtml+xml;inode/directory;\n' \
  "$state_dir/record-url" >"$XDG_DATA_HOME/applications/e2e-opener.desktop"
printf '[Default Applications]\ntext/html=e2e-opener.desktop\napplication/xhtml+xml=e2e-opener.desktop\ninode/directory=e2e-opener.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
started=$(date +%s)
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/chatlogs.html"
if ! wait_for_window "Chatlogs OK" 60 >/dev/null; then
  fail "the page's checks did not pass: $(xwininfo -root -children | grep -o '"Chatlogs[^"]*"')"
fi

account="$HOME/My Docs/ULO Logs/me 2"
document="$account/pal.html"
[[ -f "$document" ]] || fail "no document at $document"
[[ "$(cat "$account/styles.css")" == "body { color: navy; }" ]] || fail "styles.css"
[[ -e "$account/nobody.html" || -e "$account/[group.html" ]] && fail "unexpected documents"

# The date row carries the time the document was made.
made=$(grep -ao '<tr><!--ts:[0-9]*--><td colspan' "$document" | head -n1 | tr -dc 0-9)
((made >= started && made <= $(date +%s))) || fail "date row time $made"
day=$(date -u -d "@$made" '+%A, %B %-d, %Y')
{
  printf '<?xml version="1.0" standalone="yes" encoding="UTF-8" ?>\r\n'
  printf '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">\r\n'
  printf '<html>\r\n<head>\r\n'
  printf '<meta http-equiv="content-type" content="application/xhtml+xml;charset=utf-8"/>\r\n'
  printf '<link rel="stylesheet" href="styles.css" type="text/css">\r\n'
  printf '<title>IM with Pal &lt;b&gt;</title>\r\n</head>\r\n<body>\r\n'
  printf '<h1><img src="http://api.nimbral.example/expressions/get?f=native&type=buddyIcon&t=pal" height="48" border="1" alt="icon"/> IM with <a href="ulo:goim?screenName=pal&targetBuddyList=me+2">Pal &lt;b&gt;</a></h1>\r\n'
  printf '<table width="100%%" cellpadding="1" cellspacing="0">\r\n'
  printf '<tr><!--ts:%s--><td colspan="2" class="time">%s</td></tr>\r\n' "$made" "$day"
  printf '<tr><!--ts:1700000000--><td class="local">Me &amp; I (10:13):</td><td class="msg" width="100%%"><b>hi</b></td></tr>\r\n'
  printf '<tr><!--ts:1700000060--><td class="remote">Pal (10:14):</td><td class="msg" width="100%%">yo</td></tr>\r\n'
  printf '<tr><td colspan="2" class="event">Pal went away</td></tr>\r\n'
  printf '</table>\r\n<a name="end"></a>\r\n</body>\r\n</html>'
} >"$state_dir/expected.html"
cmp "$state_dir/expected.html" "$document" ||
  fail "the document differs: $(diff <(tr -d '\r' <"$state_dir/expected.html") <(tr -d '\r' <"$document"))"

for path in "$document" "$account"; do
  for ((i = 0; i < 100; i++)); do
    grep -qxF "$path" "$opened" 2>/dev/null && break
    sleep 0.2
  done
  grep -qxF "$path" "$opened" 2>/dev/null ||
    fail "the default handler did not get $path (got: $(cat "$opened" 2>/dev/null))"
done
