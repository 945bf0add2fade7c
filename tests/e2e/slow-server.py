#!/usr/bin/env python3
"""Answers every GET on 127.0.0.1 after a pause with one small page titled
"Slow Start Page". Prints the port on the first line. Usage: slow-server.py SECONDS"""
import http.server
import sys
import time

PAUSE = float(sys.argv[1])
PAGE = (b"<!DOCTYPE html><html><head><meta charset='utf-8'><title>Slow Start Page</title>"
        b"</head><body><p>Answered late.</p></body></html>")


class SlowHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(PAUSE)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(PAGE)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, format, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowHandler)
print(server.server_address[1], flush=True)
server.serve_forever()
