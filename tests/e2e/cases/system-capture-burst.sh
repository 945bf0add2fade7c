# app.capture.screen asked eight times at once through a stand-in tool that
# takes a different time for each capture: every callback runs once, in the
# order the captures were asked for, each with its own image. Then an image
# too large for one bridge message (20 MB): its callback gets null, once.
source "$here/system-helpers.sh"
cat >"$state_dir/capture-tool" <<EOF2
#!/bin/sh
# The nth capture: a PNG signature and n kilobytes, after a pause that gets
# shorter with n; the ninth is 20 MB.
for last; do :; done
n=\$(( \$(cat "$state_dir/tool-count" 2>/dev/null || echo 0) + 1 ))
echo "\$n" >"$state_dir/tool-count"
sleep "0.\$(( 9 - n ))" 2>/dev/null || true
size=\$(( n == 9 ? 20 * 1024 * 1024 : n * 1024 ))
{ printf '\211PNG\r\n\032\n'; head -c "\$size" /dev/zero; } >"\$last"
EOF2
chmod +x "$state_dir/capture-tool"
export NIMBRAL_CAPTURE_COMMAND="$state_dir/capture-tool"

start_system_page captureburst
expect_title "Captures Ready" 60
page_step 1
expected="Captures"
for ((n = 1; n <= 8; n++)); do
  expected+=" $n:$(( (8 + n * 1024 + 2) / 3 * 4 ))"
done
expect_title "$expected" 60
page_step 2
expect_title "$expected 9:null" 60
sleep 1
expect_title "$expected 9:null" 1
