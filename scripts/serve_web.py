#!/usr/bin/env python3
"""Serves a built browser site (scripts/serve-web.sh starts it).

Usage: serve_web.py PORT ADDRESS SITE

Every answer says `Cache-Control: no-cache` (the browser keeps a copy but asks again each load,
so a new build arrives on the next load) and carries an ETag, so an unchanged file costs a 304.
Where the build wrote `NAME.br` or `NAME.gz` beside a file and the browser accepts that
encoding, the packed copy is sent with its `Content-Encoding`. The MIME types are the ones the
page needs (`application/wasm` lets the browser compile while it downloads). The page is sent
under the strict Content-Security-Policy a careful host would set (KNOCKBLOCK_CSP replaces it),
so anything the page does that such a host forbids shows at once."""
import email.utils
import errno
import http.server
import os
import socketserver
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".css": "text/css; charset=utf-8",
    ".ttf": "font/ttf",
}
CSP = os.environ.get("KNOCKBLOCK_CSP", "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'")
# The packed copies, best first, by the Content-Encoding name they are sent with.
PACKED = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header):
    """The encodings an Accept-Encoding header allows (a q of 0 refuses one)."""
    allowed = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            allowed.add(name)
    return allowed


class Handler(http.server.BaseHTTPRequestHandler):
    site = "."
    server_version = "knockblock-serve"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("serve-web: %s %s\n" % (self.address_string(), fmt % args))

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def resolve(self):
        """The file the request path names inside the site, or None (never outside it)."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        full = os.path.realpath(os.path.join(self.site, path.lstrip("/")))
        root = os.path.realpath(self.site)
        if full != root and not full.startswith(root + os.sep):
            return None
        return full if os.path.isfile(full) else None

    def answer(self, send_body):
        full = self.resolve()
        if full is None:
            self.send_error(404, "not found")
            return
        encoding, served = None, full
        allowed = accepted_encodings(self.headers.get("Accept-Encoding"))
        for name, suffix in PACKED:
            if name in allowed and os.path.isfile(full + suffix):
                encoding, served = name, full + suffix
                break
        st = os.stat(served)
        etag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, "-" + encoding if encoding else "")
        unchanged = self.headers.get("If-None-Match") == etag
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")
        if CSP:
            self.send_header("Content-Security-Policy", CSP)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if unchanged:
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_header("Content-Length", str(st.st_size))
        self.end_headers()
        if send_body:
            with open(served, "rb") as f:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port, address, site = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    Handler.site = site
    try:
        server = Server((address, port), Handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            sys.stderr.write("serve-web: port %d on %s is already in use (another server?); "
                             "pass a free one: scripts/serve-web.sh %d\n" % (port, address, port + 1))
        else:
            sys.stderr.write("serve-web: cannot listen on %s:%d: %s\n" % (address, port, e.strerror))
        return 1
    sys.stderr.write("serve-web: serving %s on http://%s:%d/\n" % (site, address, port))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
