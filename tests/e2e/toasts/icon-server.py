#!/usr/bin/python3
"""Serves notification icons on 127.0.0.1 for the toast cases.

Usage: icon-server.py IMAGE LOG
Prints its port, then serves /icon.png (IMAGE, only to a request that carries
the cookie toast_session=ok; 403 otherwise) and /huge.png (more than any icon
may be). LOG gets one line per request: path and Cookie header.
"""
import http.server
import sys

image_path, log_path = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        cookie = self.headers.get("Cookie", "")
        with open(log_path, "a") as log:
            log.write("%s %s\n" % (self.path, cookie))
        if self.path == "/icon.png" and "toast_session=ok" in cookie:
            with open(image_path, "rb") as image:
                self.answer(image.read())
        elif self.path == "/huge.png":
            with open(image_path, "rb") as image:
                self.answer(image.read() + b"\0" * (4 << 20))
        else:
            self.send_error(403)

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
