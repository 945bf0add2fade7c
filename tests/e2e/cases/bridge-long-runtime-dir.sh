# A runtime directory whose path leaves no room for a socket's name (about
# 150 characters): the host moves to a short private runtime folder in the
# temporary folder (here the case's own), web processes start in their
# sandbox, and the page gets its host objects.
source "$here/windows-wm.sh"
long_runtime="$state_dir/runtime-$(printf 'r%.0s' {1..120})"
mkdir -p "$long_runtime"
chmod 700 "$long_runtime"
export XDG_RUNTIME_DIR="$long_runtime" TMPDIR="$state_dir"
cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/bridge-long-runtime.html"
expect_result Runtime 90
if grep -q 'cannot open the bridge socket' "$state_dir/host.log"; then fail "no bridge socket"; fi
ls -d "$state_dir"/nimbral-run-* >/dev/null 2>&1 || fail "no short runtime folder"
