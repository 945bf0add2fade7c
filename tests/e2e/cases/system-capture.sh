# app.capture.screen: a stand-in tool that writes a known PNG, then real maim:
# a fixed area, an area selected by a real pointer drag, and Escape. The tool
# named by NIMBRAL_CAPTURE_COMMAND is a dispatcher that runs the mode the test
# sets for the next capture, with the path the host appends.
source "$here/system-helpers.sh"
/usr/bin/python3 - "$state_dir/known.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\x00' + b'\xff\x00\x00' * 3 for _ in range(2))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 3, 2, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY
cat >"$state_dir/capture-tool" <<EOF2
#!/bin/sh
for last; do :; done
echo "\$#" >"$state_dir/tool-argc"
case "\$(cat "$state_dir/tool-mode")" in
  known) cp "$state_dir/known.png" "\$last" ;;
  fixed) exec maim -g 120x90+10+20 "\$last" ;;
  select) exec maim -s "\$last" ;;
  *) exit 1 ;;
esac
EOF2
chmod +x "$state_dir/capture-tool"
export NIMBRAL_CAPTURE_COMMAND="$state_dir/capture-tool"

known_b64=$(base64 -w0 "$state_dir/known.png")
start_system_page capture
expect_title "Capture Ready" 60

echo known >"$state_dir/tool-mode"
page_step 1
expect_title "Capture 1 3x2 ${#known_b64} ${known_b64:0:12}" 30
[[ $(cat "$state_dir/tool-argc") == 1 ]] || fail "the tool got more than the output path"
leftovers=$(find "$XDG_RUNTIME_DIR" -name 'nimbral-capture-*' | wc -l)
[[ $leftovers == 0 ]] || fail "capture folders left behind"

echo fixed >"$state_dir/tool-mode"
page_step 2
# Prints the first window title matching an extended regular expression,
# waiting up to $2 seconds; fails (status 1) when none appears.
title_matching() { # expression, seconds
  local deadline=$((SECONDS + $2)) title
  while ((SECONDS < deadline)); do
    title=$(xwininfo -root -children | grep -oE "\"$1\"" | head -n1 || true)
    [[ -n $title ]] && { echo "${title//\"/}"; return 0; }
    sleep 0.2
  done
  return 1
}
expect_title_matching() { # expression, seconds
  title_matching "$1" "$2" && return 0
  xwininfo -root -children | grep -oE '"Capture [^"]*"' >&2 || true
  fail "no window title matching $1"
}
expect_title_matching "Capture 2 120x90 [0-9]+ iVBORw0KGgoA" 30 >/dev/null

echo select >"$state_dir/tool-mode"
page_step 3
expect_title "Capture 3 Running" 30
# The host runs the tool as its child; once maim is up, give its selection a
# moment to grab the pointer, then drag.
wait_for_maim() {
  for ((i = 0; i < 50; i++)); do
    pgrep -P "$HOST_PID" -x maim >/dev/null && break
    sleep 0.2
  done
  sleep 1
}
wait_for_maim
# A drag made before the selection grabbed the pointer goes to the page
# instead; the drag is repeated until the capture has come back.
title=""
for ((attempt = 0; attempt < 5; attempt++)); do
  xdotool mousemove 200 150 mousedown 1 sleep 0.3 mousemove 300 220 sleep 0.3 \
    mousemove 400 300 sleep 0.3 mouseup 1
  title=$(title_matching "Capture 3 [0-9]+x[0-9]+ [0-9]+ iVBORw0KGgoA" 6) && break
done
[[ -n $title ]] || title=$(expect_title_matching "Capture 3 [0-9]+x[0-9]+ [0-9]+ iVBORw0KGgoA" 1)
size=${title#Capture 3 }
size=${size%% *}
width=${size%x*} height=${size#*x}
((width >= 195 && width <= 205 && height >= 145 && height <= 155)) ||
  fail "the dragged area gave $size, expected about 200x150"

page_step 4
expect_title "Capture 4 Running" 30
wait_for_maim
# Held for a moment: the selection looks at the keyboard's state now and then.
# Repeated like the drag; an extra Escape after the cancel reaches the page.
for ((attempt = 0; attempt < 5; attempt++)); do
  xdotool keydown Escape sleep 0.5 keyup Escape
  wait_for_window "Capture 4 null" 6 >/dev/null && break
done
expect_title "Capture 4 null" 5
