# The page hears the network come and go, with the real kernel: the host runs
# in a private network namespace that starts with loopback only, with its own
# hosts file and resolver configuration. The case adds a veth pair, addresses
# and a default route there, and reads the events and `app.network.available`
# the page shows in its title. No packet leaves the namespace.

if [[ -z "${NIMBRAL_E2E_NETNS:-}" ]]; then
  # Outside: run this same case again inside private network and mount
  # namespaces (as root, or as a mapped root in a user namespace).
  for how in "" "--user --map-root-user"; do
    # shellcheck disable=SC2086
    if unshare $how --net --mount true 2>/dev/null; then
      # shellcheck disable=SC2086
      NIMBRAL_E2E_NETNS=1 unshare $how --net --mount -- "$here/run-e2e" "$case_name" "$build" ||
        exit 1
      return 0
    fi
  done
  echo "SKIP ($case_name): no private network namespace can be made here" \
    "(needs root or user namespaces)" >&2
  return 0
fi

ip link set lo up
# Private name resolution: the check host is in the hosts file, and the
# resolver asks a loopback port where nothing answers.
printf '127.0.0.1 localhost\n::1 localhost\n192.0.2.10 chat.nimbral.test\n' >"$state_dir/hosts"
printf 'nameserver 127.0.0.1\n' >"$state_dir/resolv.conf"
mount --bind "$state_dir/hosts" /etc/hosts || fail "cannot bind a private /etc/hosts"
mount --bind "$state_dir/resolv.conf" /etc/resolv.conf || fail "cannot bind a private resolv.conf"

mkdir -p "$state_dir/pages"
cp "$here/pages/network-reachability.html" "$state_dir/pages/"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
# "localhost" is not watched: only the page's check host decides.
start_host "$build/app/bin/nimbral" \
  --appsrc="http://localhost:$SERVER_PORT/network-reachability.html"

heard="NET start=false ip"
step() { # what the page adds to its title (may be nothing); waits until it shows
  if [[ -n "$1" ]]; then heard="$heard $1"; fi
  if ! wait_for_window "$heard" 30 >/dev/null; then
    xwininfo -root -children 2>/dev/null | grep -F '"NET' >&2 || true
    fail "the page did not show \"$heard\""
  fi
}
net() { ip -batch - || fail "ip failed"; }

step ""  # the first check raises the address change; nothing reachable yet

net <<'IP'
link add nt0 type veth peer name nt1
addr add 10.77.0.2/24 dev nt0
addr add 10.88.0.2/24 dev nt1
link set nt0 up
link set nt1 up
IP
step "ip"  # new addresses; 192.0.2.10 still has no route

net <<<'route add default via 10.77.0.1'
step "a1/true"

# The same number of addresses, one of them another: still a change.
net <<'IP'
addr del 10.88.0.2/24 dev nt1
addr add 10.88.0.3/24 dev nt1
IP
step "ip"

net <<<'route del default'
step "a0/false"

# Both at once: availability is raised before the address change.
net <<'IP'
addr del 10.88.0.3/24 dev nt1
addr add 10.88.0.2/24 dev nt1
route add default via 10.77.0.1
IP
step "a1/true ip"

echo remove >"$state_dir/pages/command.txt"
step "removed"
# Unwatched: losing the route raises nothing until the page reads the flag.
net <<<'route del default'
sleep 2
step ""
echo read >"$state_dir/pages/command.txt"
step "a0/false read=false"
kill -0 "$HOST_PID" 2>/dev/null || fail "the host exited"
