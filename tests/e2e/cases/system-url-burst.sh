# ulo: links from many launches at once reach the page each exactly once and
# unchanged: launches that race the first start (the page does not listen
# yet, so their links wait), launches while the page listens, and launches one
# after another, whose links keep their order. Links carry markup, newlines,
# percent escapes, capitals in the scheme and 100 kB of text. The record
# server keeps what the page reports; the check is link by link.
source "$here/system-helpers.sh"
start_private_bus session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS NO_AT_BRIDGE=1
start_private_bus system
export DBUS_SYSTEM_BUS_ADDRESS=$BUS_ADDRESS

cp -r "$here/pages" "$state_dir/pages"
: >"$state_dir/server-port"
"$here/record-server.py" "$state_dir/pages" "$state_dir/record.json" \
  >"$state_dir/server-port" 2>"$state_dir/server.log" &
SERVER_PID=$!
wait_for_output "$state_dir/server-port" "$SERVER_PID" || fail "the record server did not start"
SERVER_PORT=$(head -n1 "$state_dir/server-port")
start_xvfb "$state_dir"

# 70 links, NUL-separated: 30 for the launches that race the first start, 30
# for launches while the page listens, 10 for five launches one after another.
/usr/bin/python3 - "$state_dir/links.bin" <<'PY'
import sys
special = [
    "ulo:a?x=1&y=<b>bold</b>&z=<script>alert(1)</script>",
    "ulo:newline?a=1\nb=2\r\nc=3\n",
    "ulo:percent?x=%41%42%zz%%20%E2%82%AC&y=%00",
    "ULO:Upper?Case=1",
    "ulo:quote?'\"`$(id)`;|&\\",
    "ulo:unicode?text=\u00e9\u4e2d\U0001F600",
    "ulo:big?" + "".join(chr(0x21 + i % 90) for i in range(100 * 1024)),
    "ulo:space? leading and trailing ",
]
links = []
for i in range(70):
    if i % 9 == 0 and i // 9 < len(special):
        links.append(special[i // 9])
    else:
        links.append("ulo:a?x=%d&n=%d" % (i, i * 7919))
open(sys.argv[1], "wb").write(b"".join(link.encode() + b"\0" for link in links))
PY
mapfile -d '' links <"$state_dir/links.bin"
((${#links[@]} == 70)) || fail "made ${#links[@]} links"

url="http://127.0.0.1:$SERVER_PORT/ulo-links.html"
declare -A launch_pids=()
launch() { # index: one launch with that link, in the background
  "$build/app/bin/nimbral" --appsrc="$url" "${links[$1]}" >>"$state_dir/launch-$1.log" 2>&1 &
  launch_pids[$1]=$!
}
# Waits until every launch but the running instance has ended with 0; sets
# HOST_PID to the one left (the first launch of all that won the instance).
settle_launches() { # seconds
  local deadline=$((SECONDS + $1)) index running
  while ((SECONDS < deadline)); do
    running=()
    for index in "${!launch_pids[@]}"; do
      kill -0 "${launch_pids[$index]}" 2>/dev/null && running+=("$index")
    done
    if ((${#running[@]} <= (${#HOST_PID} ? 0 : 1))); then break; fi
    sleep 0.2
  done
  for index in "${!launch_pids[@]}"; do
    [[ ${launch_pids[$index]} == "$HOST_PID" ]] && continue
    if kill -0 "${launch_pids[$index]}" 2>/dev/null; then
      if [[ -z $HOST_PID && ${#running[@]} == 1 ]]; then
        HOST_PID=${launch_pids[$index]}
        continue
      fi
      fail "launch $index still runs"
    fi
    wait "${launch_pids[$index]}" || fail "launch $index ended with $?"
  done
  launch_pids=()
}

# The first start and 29 later launches at the same moment.
for ((i = 0; i < 30; i++)); do launch "$i"; done
settle_launches 90
[[ -n $HOST_PID ]] || fail "no running instance"
expect_title "Links Waiting" 60
printf 'go\n' >"$state_dir/pages/listen.txt"
expect_title "Links 30" 60

for ((i = 30; i < 60; i++)); do launch "$i"; done
settle_launches 90
expect_title "Links 60" 60

for ((i = 60; i < 70; i += 2)); do
  "$build/app/bin/nimbral" --appsrc="$url" "${links[$i]}" "${links[$((i + 1))]}" \
    >>"$state_dir/launch-$i.log" 2>&1 || fail "launch $i ended with $?"
done
expect_title "Links 70" 60
printf 'go\n' >"$state_dir/pages/report-1.txt"
expect_title "Links reported 1" 30

/usr/bin/python3 - "$state_dir/links.bin" "$state_dir/record.json" <<'PY' || fail "links lost, changed or out of order"
import json, sys
links = [l.decode() for l in open(sys.argv[1], "rb").read().split(b"\0")[:-1]]
heard = json.load(open(sys.argv[2], encoding="utf-8"))
problems = []
if len(heard) != len(links):
    problems.append("heard %d links, expected %d" % (len(heard), len(links)))
for name, first, last in (("racing the first start", 0, 30), ("while listening", 30, 60)):
    got, want = sorted(heard[first:last]), sorted(links[first:last])
    if got != want:
        missing = [l[:60] for l in want if l not in got]
        extra = [l[:60] for l in got if l not in want]
        problems.append("%s: missing %r, unexpected %r" % (name, missing, extra))
if heard[60:] != links[60:]:
    problems.append("one after another: %r" % [l[:40] for l in heard[60:]])
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
