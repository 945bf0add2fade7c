#!/usr/bin/env python3
"""Loopback server for the auth end-to-end cases: serves a folder and a few
login endpoints. Prints its port on the first line, then serves until killed.
With a certificate and key file (a self-signed pair), it also serves the same
over TLS and prints that port on the second line.

  POST /login/ok      200, sets the cookie "login=granted", answers with the
                      request's body, content type and cookies as JSON
  POST /login/deny    401 "Unauthorized", body "denied"
  POST /login/hop     307 to /login/ok, setting the cookie "hop=1" on the way
  POST /login/endless 200 with a body that never ends (until the client hangs up)
  GET  /cookies       the request's Cookie header as text
Every POST's body is appended to the file given as the second argument.
"""
import functools
import http.server
import json
import ssl
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def answer(self, status, body, content_type="text/plain", cookie=None, reason=None):
        data = body.encode("utf-8")
        self.send_response(status, reason)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        if cookie:
            self.send_header("Set-Cookie", cookie)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/cookies":
            return self.answer(200, self.headers.get("Cookie", ""))
        return super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        with open(self.server.post_log, "a", encoding="utf-8") as log:
            log.write(self.path + " " + body + "\n")
        if self.path == "/login/ok":
            seen = {
                "body": body,
                "type": self.headers.get("Content-Type", ""),
                "cookies": self.headers.get("Cookie", ""),
            }
            return self.answer(200, json.dumps(seen), "application/json",
                               "login=granted; Path=/")
        if self.path == "/login/hop":
            self.send_response(307)
            self.send_header("Location", "/login/ok")
            self.send_header("Set-Cookie", "hop=1; Path=/")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if self.path == "/login/deny":
            return self.answer(401, "denied", reason="Unauthorized")
        if self.path == "/login/endless":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            block = b"x" * 65536
            try:
                while True:
                    self.wfile.write(block)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return None
        return self.answer(404, "no such endpoint")


def main():
    folder, post_log = sys.argv[1], sys.argv[2]
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.post_log = post_log
    ports = [str(server.server_address[1])]
    if len(sys.argv) == 5:
        tls = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        tls.post_log = post_log
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        ports.append(str(tls.server_address[1]))
        threading.Thread(target=tls.serve_forever, daemon=True).start()
    print("\n".join(ports), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
