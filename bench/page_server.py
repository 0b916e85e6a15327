"""Serves the page files to the browser peers over HTTP on 127.0.0.1, from memory.

    /usr/bin/python3 bench/page_server.py PAGE_DIR

Prints the port it listens on as its first line of output, then serves until it is stopped. The files
are read once at start, so a request costs no disk access; any path other than the two files gets the
page, as vorn answers. Caching is switched off so every launch fetches the page afresh, as vorn does.
"""

from __future__ import annotations

import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

TYPES = {"/index.html": "text/html", "/Rubik-Light.woff2": "font/woff2"}


def make_handler(files: dict[str, bytes]):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self) -> None:
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            if path not in files:
                path = "/index.html"
            body = files[path]
            self.send_response(200)
            self.send_header("Content-Type", TYPES[path])
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args) -> None:
            pass

    return Handler


def main() -> int:
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PAGE_DIR", file=sys.stderr)
        return 2
    page_dir = Path(sys.argv[1])
    files = {name: (page_dir / name.lstrip("/")).read_bytes() for name in TYPES}
    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(files))
    print(server.server_address[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
