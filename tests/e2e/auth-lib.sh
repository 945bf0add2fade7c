# Helpers of the auth end-to-end cases, sourced by cases/auth-*.sh inside
# run-e2e (HOME and the XDG folders are already private).

# A private session bus with gnome-keyring's Secret Service, its login keyring
# created and unlocked with a test password inside the private home.
start_private_keyring() {
  local address_file="$state_dir/bus-address" i
  : >"$address_file"
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    --print-address=3 3>"$address_file" >/dev/null 2>&1 &
  EXTRA_PIDS+=("$!")
  wait_for_output "$address_file" "$!" || fail "no private session bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
  printf 'test-only-keyring-password' |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  EXTRA_PIDS+=("$!")
  for ((i = 0; i < 100; i++)); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true' && return 0
    sleep 0.1
  done
  fail "the Secret Service did not start"
}

# Stores a password in the private keyring: service, account, password.
store_secret() {
  printf '%s' "$3" | secret-tool store --label="e2e $1" service "$1" account "$2" ||
    fail "cannot store a secret for $1"
}

# Base64 of PLAINTEXT encrypted the way protected data is: AES-256-CBC, zero
# IV, key = PBKDF2-HMAC-SHA1(PASSWORD, "kelpVine", 1000 iterations, 32 bytes).
protect_with_password() { # password, plaintext
  local key
  key=$(openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt "pass:$1" -kdfopt salt:kelpVine \
    -kdfopt iter:1000 PBKDF2 | tr -d ':')
  printf '%s' "$2" | openssl enc -aes-256-cbc -K "$key" -iv 00000000000000000000000000000000 |
    base64 -w0
}

# Starts the auth test server on a copy of the pages; sets SERVER_PID and
# SERVER_PORT, and TLS_PORT: the same over TLS with a self-signed certificate
# that nothing trusts.
start_auth_server() {
  local port_file="$state_dir/server-port"
  cp -r "$here/pages" "$state_dir/pages"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
    -keyout "$state_dir/tls.key" -out "$state_dir/tls.crt" >/dev/null 2>&1 ||
    fail "cannot make a certificate"
  : >"$port_file"
  "$here/auth-server.py" "$state_dir/pages" "$state_dir/posts.log" "$state_dir/tls.crt" \
    "$state_dir/tls.key" >"$port_file" 2>"$state_dir/server.log" &
  SERVER_PID=$!
  wait_for_output "$port_file" "$SERVER_PID" || fail "the auth test server did not start"
  SERVER_PORT=$(sed -n 1p "$port_file")
  TLS_PORT=$(sed -n 2p "$port_file")
}

# Waits for the page's verdict in its title: "$1 OK", or fails with its "$1 FAIL ..." title.
expect_page_verdict() { # prefix, seconds
  if ! wait_for_window "$1 OK" "$2" >/dev/null; then
    local titles
    titles=$(xwininfo -root -children 2>/dev/null | sed -n "s/^[^\"]*\"\($1 .*\)\": (.*/\1/p" | head -n3)
    fail "the page's checks did not pass: ${titles:-no window}"
  fi
}
