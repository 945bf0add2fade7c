#!/usr/bin/env python3
"""A loopback chat server for the demo messenger.

It holds a few simulated contacts who post now and then, answer what the user
writes, type, go away and come back. Python's standard library only; it listens
on 127.0.0.1 and prints its port on the first line of standard output.

Protocol (every answer allows any origin: the page is served from another port):
  POST /login      user, password -> {"token", "secret", "hostTime", "account", "name"}
  GET  /contacts   signed -> the contacts with their presence
  GET  /history    signed; conversation -> the conversation's recent messages
  GET  /stream     signed; since -> server-sent events (message, presence, typing,
                   control); also resumes from the Last-Event-ID header
  POST /send       signed; to, text -> {"id": message id}
  POST /status     signed; status -> {}
Signed requests carry tok, ts and sig_sha256: the Base64 HMAC-SHA256, under the
session secret, of METHOD&escape(url)&escape(sorted name=escape(value) pairs),
the scheme the host's auth object signs with.

With --control, tests drive it: /control/say?from=ID&text=..,
/control/popout?conversation=ID&close_after_ms=N, /control/stop, /control/start,
/control/stats.
"""
import argparse
import base64
import hashlib
import hmac
import json
import random
import secrets
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ACCOUNT = "demo"
PASSWORD = "demo"
ACCOUNT_NAME = "Demo User"
MAX_EVENTS = 5000  # kept for resuming streams
MAX_HISTORY = 200  # kept per conversation
SIGNATURE_WINDOW_S = 600

CONTACTS = [
    {"id": "anna", "name": "Anna Berg", "kind": "im", "status": "available",
     "mood": "Back from the mountains"},
    {"id": "ben", "name": "Ben Okafor", "kind": "im", "status": "available", "mood": "Coffee first"},
    {"id": "chloe", "name": "Chlo\u00e9 Martin", "kind": "im", "status": "away", "mood": "In a meeting"},
    {"id": "dmitri", "name": "Dmitri Volkov", "kind": "im", "status": "busy", "mood": "Deadline"},
    {"id": "bookclub", "name": "Book club", "kind": "group", "status": "available",
     "members": ["anna", "ben", "chloe"], "mood": "Next: The Left Hand of Darkness"},
]

SEED_CONVERSATIONS = {
    "anna": [("anna", "Hi! Are we still on for Saturday?"),
             ("demo", "Yes, 10 am at the trailhead."),
             ("anna", "Great. I'll bring the map and some coffee."),
             ("anna", "The forecast says sun all day \u2600")],
    "ben": [("ben", "Did you see the new build?"),
            ("demo", "Not yet, anything exciting?"),
            ("ben", "The notifications now show pictures.")],
    "chloe": [("chloe", "Can you send me the slides later?")],
    "bookclub": [("anna", "Chapter 5 was amazing."),
                 ("chloe", "No spoilers please, I'm on chapter 3!")],
}

CHATTER = [
    "How is your day going?", "Did you catch the game last night?", "Lunch at noon?",
    "I just pushed the fix.", "Look at this: ulo:chat?with=anna", "Running five minutes late.",
    "Thanks, that helps a lot!", "Can we talk tomorrow?", "Ha, good one \U0001F604",
    "The meeting moved to 3 pm.", "Have you read chapter 6 yet?", "On my way.",
]
ANSWERS = [
    "Sounds good!", "Sure, why not.", "Let me check and get back to you.", "Haha, exactly.",
    "Perfect, see you then.", "Good point.", "I agree.", "Thanks!",
]
STATUSES = ["available", "away", "busy"]


def escape(text):
    return urllib.parse.quote(text, safe="-._~")


def signature(method, url, pairs, secret):
    query = "&".join(sorted(name + "=" + escape(value) for name, value in pairs))
    canonical = method + "&" + escape(url) + "&" + escape(query)
    digest = hmac.new(secret.encode(), canonical.encode(), hashlib.sha256).digest()
    return base64.b64encode(digest).decode()


class ChatState:
    """Sessions, contacts, conversations and the event log shared by all requests."""

    def __init__(self, options):
        self.options = options
        self.random = random.Random(options.seed)
        self.lock = threading.Condition()
        self.sessions = {}  # token -> secret
        self.contacts = {c["id"]: dict(c) for c in CONTACTS}
        self.history = {c["id"]: [] for c in CONTACTS}
        self.events = []  # (seq, kind, payload)
        self.seq = 0
        self.message_id = 0
        self.sent_by_peer = {c["id"]: 0 for c in CONTACTS}
        self.stopped = options.paused
        self.streams = 0  # open event streams
        self.status = "available"
        self._seed()

    def _seed(self):
        start = time.time() - 3600
        for conversation, lines in SEED_CONVERSATIONS.items():
            for n, (sender, text) in enumerate(lines):
                self._store_message(conversation, sender, text, start + n * 240)
            start += 600

    def _store_message(self, conversation, sender, text, when):
        self.message_id += 1
        message = {"id": self.message_id, "conversation": conversation, "from": sender,
                   "fromName": self.name_of(sender), "text": text, "ts": int(when * 1000)}
        history = self.history[conversation]
        history.append(message)
        del history[:-MAX_HISTORY]
        return message

    def name_of(self, who):
        return ACCOUNT_NAME if who == ACCOUNT else self.contacts[who]["name"]

    def _publish(self, kind, payload):
        self.seq += 1
        self.events.append((self.seq, kind, payload))
        del self.events[:-MAX_EVENTS]
        self.lock.notify_all()

    # --- operations (each takes the lock) ---

    def login(self, user, password):
        if not (hmac.compare_digest(user, ACCOUNT) and hmac.compare_digest(password, PASSWORD)):
            return None
        token, secret = secrets.token_hex(16), secrets.token_urlsafe(24)
        with self.lock:
            self.sessions[token] = secret
        return {"token": token, "secret": secret, "hostTime": int(time.time()),
                "account": ACCOUNT, "name": ACCOUNT_NAME}

    def secret_for(self, token):
        with self.lock:
            return self.sessions.get(token)

    def post(self, conversation, sender, text):
        with self.lock:
            message = self._store_message(conversation, sender, text, time.time())
            if sender != ACCOUNT:
                self.sent_by_peer[conversation] += 1
                self._publish("message", message)
            return message

    def typing(self, conversation, who, on):
        with self.lock:
            self._publish("typing", {"conversation": conversation, "from": who, "typing": on})

    def presence(self, who, status):
        with self.lock:
            self.contacts[who]["status"] = status
            self._publish("presence", {"contact": who, "status": status})

    def control(self, payload):
        with self.lock:
            self._publish("control", payload)

    def events_after(self, since, timeout):
        """Events with a sequence number above since; waits up to timeout for one."""
        with self.lock:
            if not self.events or self.events[-1][0] <= since:
                self.lock.wait(timeout)
            if not self.events or self.events[-1][0] <= since:
                return []
            first = self.events[0][0]  # numbers are consecutive
            return self.events[max(0, since + 1 - first):]

    def snapshot_contacts(self):
        with self.lock:
            return [dict(c) for c in self.contacts.values()]

    def snapshot_history(self, conversation):
        with self.lock:
            return list(self.history.get(conversation, []))


class Simulation:
    """Contacts who talk on their own: a message every interval, answers, typing, presence."""

    def __init__(self, state, options):
        self.state = state
        self.options = options
        self.next_contact = 0

    def start(self):
        threading.Thread(target=self._chatter, daemon=True).start()
        if self.options.popout_every > 0:
            threading.Thread(target=self._popouts, daemon=True).start()

    def _chatter(self):
        interval = self.options.interval_ms / 1000.0
        count = 0
        next_time = time.monotonic()
        while True:
            next_time += interval
            time.sleep(max(0.0, next_time - time.monotonic()))
            if self.state.stopped:
                continue
            count += 1
            conversation = CONTACTS[self.next_contact % len(CONTACTS)]
            self.next_contact += 1
            if self.options.numbered:
                text = "Message %d" % count
            else:
                text = self.state.random.choice(CHATTER)
            sender = conversation["id"]
            if conversation["kind"] == "group":
                sender = self.state.random.choice(conversation["members"])
            self.state.post(conversation["id"], sender, text)
            if not self.options.numbered and count % 5 == 0:
                who = self.state.random.choice([c for c in CONTACTS if c["kind"] == "im"])
                self.state.presence(who["id"], self.state.random.choice(STATUSES))

    def _popouts(self):
        index = 0
        while True:
            time.sleep(self.options.popout_every)
            if self.state.stopped:
                continue
            conversation = CONTACTS[index % len(CONTACTS)]["id"]
            index += 1
            self.state.control({"action": "popout", "conversation": conversation,
                                "closeAfterMs": min(10000, self.options.popout_every * 500)})

    def answer(self, conversation, text):
        """A reply a moment after the user wrote, with typing before it."""
        contact = self.state.contacts.get(conversation)
        if contact is None:
            return
        sender = conversation
        if contact["kind"] == "group":
            sender = self.state.random.choice(contact["members"])

        def reply():
            time.sleep(0.6)
            self.state.typing(conversation, sender, True)
            time.sleep(1.2 + self.state.random.random())
            self.state.typing(conversation, sender, False)
            answer = self.state.random.choice(ANSWERS)
            if "?" in text:
                answer = self.state.random.choice(["Yes!", "No, sorry.", "Maybe later?"])
            self.state.post(conversation, sender, answer)

        threading.Thread(target=reply, daemon=True).start()


class Handler(BaseHTTPRequestHandler):
    server_version = "chatpeer/1"
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        if not self.server.options.quiet:
            sys.stderr.write("chatpeer: %s\n" % (format % args))

    # --- replies ---

    def _headers(self, status, content_type, length=None):
        self.send_response(status)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Type", content_type)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def _json(self, value, status=200):
        body = json.dumps(value).encode()
        self._headers(status, "application/json; charset=utf-8", len(body))
        self.wfile.write(body)

    def _text(self, text, status):
        body = text.encode()
        self._headers(status, "text/plain; charset=utf-8", len(body))
        self.wfile.write(body)

    # --- requests ---

    def _split(self):
        url = urllib.parse.urlsplit(self.path)
        pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        if self.command == "POST":
            length = int(self.headers.get("Content-Length") or 0)
            if length > 65536:
                return url.path, None
            body = self.rfile.read(length).decode("utf-8", "replace")
            pairs += urllib.parse.parse_qsl(body, keep_blank_values=True)
        return url.path, pairs

    def _verified(self, path, pairs):
        """The parameters of a correctly signed, fresh request, or None."""
        params = dict(pairs)
        secret = self.server.state.secret_for(params.get("tok", ""))
        given = params.get("sig_sha256", "")
        if secret is None or not given:
            return None
        try:
            if abs(int(params.get("ts", "")) - time.time()) > SIGNATURE_WINDOW_S:
                return None
        except ValueError:
            return None
        unsigned = [(n, v) for n, v in pairs if n != "sig_sha256"]
        url = "http://%s%s" % (self.headers.get("Host", ""), path)
        expected = signature(self.command, url, unsigned, secret)
        return params if hmac.compare_digest(expected, given) else None

    def do_OPTIONS(self):
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Methods", "GET, POST")
        self.send_header("Access-Control-Allow-Headers", "Content-Type, Last-Event-ID")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def _dispatch(self):
        path, pairs = self._split()
        if pairs is None:
            return self._text("too large", 413)
        if path.startswith("/control/"):
            return self._control(path, dict(pairs))
        if path == "/login" and self.command == "POST":
            params = dict(pairs)
            session = self.server.state.login(params.get("user", ""), params.get("password", ""))
            if session is None:
                return self._text("Wrong user name or password.", 401)
            return self._json(session)
        params = self._verified(path, pairs)
        if params is None:
            return self._text("bad signature", 403)
        route = {("GET", "/contacts"): self._contacts, ("GET", "/history"): self._history,
                 ("GET", "/stream"): self._stream, ("POST", "/send"): self._send,
                 ("POST", "/status"): self._status}.get((self.command, path))
        if route is None:
            return self._text("not found", 404)
        route(params)

    def _contacts(self, params):
        self._json({"contacts": self.server.state.snapshot_contacts(),
                    "status": self.server.state.status})

    def _history(self, params):
        conversation = params.get("conversation", "")
        if conversation not in self.server.state.contacts:
            return self._text("no such conversation", 404)
        self._json({"messages": self.server.state.snapshot_history(conversation)})

    def _send(self, params):
        to, text = params.get("to", ""), params.get("text", "")
        if to not in self.server.state.contacts or not text or len(text) > 4000:
            return self._text("bad message", 400)
        message = self.server.state.post(to, ACCOUNT, text)
        self.server.simulation.answer(to, text)
        self._json({"id": message["id"], "ts": message["ts"]})

    def _status(self, params):
        status = params.get("status", "")
        if status not in STATUSES + ["offline"]:
            return self._text("bad status", 400)
        self.server.state.status = status
        self._json({})

    def _stream(self, params):
        try:
            since = int(self.headers.get("Last-Event-ID") or params.get("since") or -1)
        except ValueError:
            since = 0
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        with self.server.state.lock:
            self.server.state.streams += 1
        try:
            if since < 0:  # from now on: the page loads earlier messages from /history
                with self.server.state.lock:
                    since = self.server.state.seq
            self.wfile.write(("retry: 2000\n\nid: %d\nevent: ready\ndata: {}\n\n" % since).encode())
            self.wfile.flush()
            ends = time.monotonic() + (self.server.options.stream_max_s or float("inf"))
            while not self.server.shutting_down and time.monotonic() < ends:
                events = self.server.state.events_after(since, 15)
                if not events:
                    self.wfile.write(b": keep-alive\n\n")
                for seq, kind, payload in events:
                    self.wfile.write(("id: %d\nevent: %s\ndata: %s\n\n" %
                                      (seq, kind, json.dumps(payload))).encode())
                    since = seq
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            with self.server.state.lock:
                self.server.state.streams -= 1

    def _control(self, path, params):
        if not self.server.options.control:
            return self._text("not found", 404)
        state = self.server.state
        if path == "/control/say":
            sender = params.get("from", "anna")
            conversation = params.get("conversation", sender)
            if sender not in state.contacts or conversation not in state.contacts:
                return self._text("no such contact", 404)
            message = state.post(conversation, sender, params.get("text", "Hello!"))
            return self._json({"id": message["id"]})
        if path == "/control/popout":
            state.control({"action": "popout", "conversation": params.get("conversation", "anna"),
                           "closeAfterMs": int(params.get("close_after_ms", "5000"))})
            return self._json({})
        if path in ("/control/stop", "/control/start"):
            state.stopped = path == "/control/stop"
            return self._json({})
        if path == "/control/stats":
            with state.lock:
                return self._json({"sent": dict(state.sent_by_peer), "lastId": state.message_id,
                                   "streams": state.streams})
        return self._text("not found", 404)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--interval-ms", type=int, default=6000,
                        help="a contact posts a message this often")
    parser.add_argument("--popout-every", type=float, default=0,
                        help="ask the page to pop a conversation out every N seconds")
    parser.add_argument("--stream-max-s", type=float, default=0,
                        help="end each event stream after this long (the page resumes); 0: never")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--numbered", action="store_true",
                        help="messages are 'Message N' (for counting them in the logs)")
    parser.add_argument("--control", action="store_true", help="enable the /control/ endpoints")
    parser.add_argument("--paused", action="store_true",
                        help="contacts stay silent until /control/start")
    parser.add_argument("--quiet", action="store_true")
    options = parser.parse_args()

    state = ChatState(options)
    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    server.options = options
    server.state = state
    server.shutting_down = False
    server.simulation = Simulation(state, options)
    server.simulation.start()
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.shutting_down = True


if __name__ == "__main__":
    main()
