#!/usr/bin/env python3
"""Runs a command beside a small HTTP server of the http library's cases, on
127.0.0.1 at a free port: {url} in the command's arguments is the server's
address (http://127.0.0.1:PORT). The command gets no proxy settings; it is
stopped after --timeout seconds, and the server goes with this script.

  --within SECONDS  the command must end within SECONDS
  --no-requests     the server must receive none

The server's paths:
  /echo             200: "METHOD PATH", the request's headers, a blank line,
                    its body; the headers X-Reply (twice), Content-Type
  /slow?seconds=S   200 "slow" after S seconds
  /status?code=N    N "status"
  /redirect?to=URL  302 to URL

Exit status: the command's, or 1 when a condition above does not hold.
"""
import argparse
import http.server
import os
import subprocess
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    requests = 0

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def answer(self):
        Handler.requests += 1
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if url.path == "/echo":
            lines = [f"{self.command} {self.path}"]
            lines += [f"{name}: {value}" for name, value in self.headers.items()]
            text = "\n".join(lines).encode("latin-1") + b"\n\n" + body
            self.reply(200, text, [("X-Reply", "one"), ("X-Reply", "two"),
                                   ("Content-Type", "text/plain")])
        elif url.path == "/slow":
            time.sleep(float(query.get("seconds", "1")))
            self.reply(200, b"slow")
        elif url.path == "/status":
            self.reply(int(query.get("code", "200")), b"status")
        elif url.path == "/redirect":
            self.reply(302, b"", [("Location", query.get("to", "/"))])
        else:
            self.reply(404, b"not found")

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Every case connects at once: a short backlog would drop connections,
    # which the system then tries again a second later.
    request_queue_size = 64

    # A client that gave up on a slow answer (a timeout) is no error here.
    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--within", type=float)
    parser.add_argument("--no-requests", action="store_true")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}"
    command = [argument.replace("{url}", url) for argument in options.command]
    environment = {name: value for name, value in os.environ.items()
                   if not name.lower().endswith("_proxy")}

    start = time.monotonic()
    try:
        status = subprocess.run(command, env=environment, timeout=options.timeout).returncode
    except subprocess.TimeoutExpired:
        print(f"http_server.py: the command took longer than {options.timeout} s", file=sys.stderr)
        return 1
    took = time.monotonic() - start
    if options.within is not None and took > options.within:
        print(f"http_server.py: the command took {took:.1f} s, more than {options.within} s",
              file=sys.stderr)
        status = status or 1
    if options.no_requests and Handler.requests > 0:
        print(f"http_server.py: the server received {Handler.requests} requests, none expected",
              file=sys.stderr)
        status = status or 1
    return status


if __name__ == "__main__":
    sys.exit(main())
