# system.openExternal hands web and mail links to the desktop's default
# programs (a private mimeapps.list whose handlers record what they get) and
# nothing else: no local files, script URLs, other schemes or mail that
# attaches files, even where a handler is installed for them.
source "$here/system-helpers.sh"
opened="$state_dir/opened-urls"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$state_dir/record-url"
chmod +x "$state_dir/record-url"
types="x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/file;"
types+="x-scheme-handler/javascript;x-scheme-handler/ulo;x-scheme-handler/smb;text/plain;"
types+="application/x-shellscript;application/x-executable;inode/directory;"
printf '[Desktop Entry]\nType=Application\nName=E2E Recorder\nExec=%s %%u\nMimeType=%s\n' \
  "$state_dir/record-url" "$types" >"$XDG_DATA_HOME/applications/e2e-recorder.desktop"
{
  echo '[Default Applications]'
  IFS=';' read -ra list <<<"$types"
  for type in "${list[@]}"; do echo "$type=e2e-recorder.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"
echo "#!/bin/sh" >"$state_dir/local-program.sh"
chmod +x "$state_dir/local-program.sh"

start_system_page links
expect_title "System Loading" 60
page_step 1 "https://chat.example/help?topic=links
file:///etc/hostname
file://$state_dir/local-program.sh
$state_dir/local-program.sh
javascript:alert(1)
ulo:chat?with=ann
smb://server/share
mailto:ann@example.org?subject=Hello%20there
mailto:ann@example.org?subject=x&attach=/etc/passwd
MAILTO:bob@example.org?Attachment=%2Fetc%2Fshadow
HTTP://Upper.example/Path"
expect_title "Links Sent" 30
expected=$(printf '%s\n' "HTTP://Upper.example/Path" "https://chat.example/help?topic=links" \
  "mailto:ann@example.org?subject=Hello%20there")
for ((i = 0; i < 100; i++)); do
  [[ -f "$opened" && $(wc -l <"$opened") -ge 3 ]] && break
  sleep 0.2
done
sleep 1  # anything opened by mistake would arrive meanwhile
got=$(sort "$opened" 2>/dev/null || true)
[[ "$got" == "$expected" ]] || fail "the desktop was given:
$got
expected:
$expected"
