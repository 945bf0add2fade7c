#!/usr/bin/python3
"""Serves a page whose download breaks off: /broken.bin promises more bytes
than it sends, then closes the connection.

Usage: broken-download-server.py
Prints its port, then serves until killed.
"""
import http.server

PAGE = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Broken Download Page</title></head>
<body><a id="file" href="broken.bin" download="broken.bin">payload</a>
<script>
window.addEventListener('load', function () {
  setTimeout(function () { document.getElementById('file').click(); }, 300);
});
</script></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        if self.path == "/broken.bin":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"\0" * 1000)
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
