# Login requests in a real window: 200 with a cookie both ways, 401, a closed
# port, a server whose certificate nobody trusts, a non-web URL; saved credentials round trip through the private
# keyring, and a blob made here with openssl and the keyring's password loads.
# shellcheck source=../auth-lib.sh
source "$here/auth-lib.sh"

start_private_keyring
password="e2e-auth-password-1"
store_secret NimbralAuth '*' "$password"
external_token='ext"&<token>'
external_secret='ext secret'
blob=$(protect_with_password "$password" \
  '<a v="1"><d t="ext&quot;&amp;&lt;token&gt;" s="ext secret"/></a>')
signed=$(python3 - "$external_secret" <<'PY'
import base64, hashlib, hmac, sys, urllib.parse
q = lambda s: urllib.parse.quote(s, safe="-._~")
canonical = "GET&" + q("http://h/p") + "&" + q("a=1")
digest = hmac.new(sys.argv[1].encode(), canonical.encode(), hashlib.sha256).digest()
print("http://h/p?a=1&sig_sha256=" + q(base64.b64encode(digest).decode()))
PY
)

start_auth_server
cat >"$state_dir/pages/auth-external.js" <<JS
var externalBlob = '$blob';
var externalToken = $(python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$external_token");
var externalSigned = '$signed';
JS
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" \
  --appsrc="http://127.0.0.1:$SERVER_PORT/auth-login.html?closed=$(closed_port)&tls=$TLS_PORT"
expect_page_verdict Auth 90
grep -q "^/login/ok user=alice&n=x&n=y&dev=dev%201$" "$state_dir/posts.log" ||
  fail "the server did not get the login body"
grep -q "^/login/ok untrusted" "$state_dir/posts.log" &&
  fail "the login went to a server with an untrusted certificate"
true
