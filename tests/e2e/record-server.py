#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 like serve-loopback and keeps what pages POST.

Usage: record-server.py FOLDER RECORD_FILE. Prints the port on the first line,
then serves until killed. The body of every POST to /record replaces
RECORD_FILE (written to a temporary name, then renamed).
"""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    record_file = None

    def log_message(self, format, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_POST(self):
        if self.path != "/record":
            return self.send_error(404)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        partial = self.record_file + ".partial"
        with open(partial, "wb") as out:
            out.write(body)
        os.replace(partial, self.record_file)
        self.send_response(204)
        self.end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: record-server.py FOLDER RECORD_FILE")
    Handler.record_file = sys.argv[2]
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
