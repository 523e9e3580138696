#!/usr/bin/env python3
# script_compiler tests: a small HTTP(S) server for the internet file tests.
# Listens on 127.0.0.1 only, on free ports; prints "PORT <name> <port>" per
# listener, then "READY". Stops by itself when its lifetime is over or its
# parent (the test) is gone. Every request is logged to --log as one line:
# "<path> range=<Range or -> auth=<Authorization or -> proxy=<0|1>".
#
# Paths (NAME is a file under --root):
#   /files/NAME        the file; honours "Range: bytes=N-" with 206; a fixed Last-Modified
#   /drop/NAME?at=K    like /files, but a request from byte 0 breaks off after K bytes
#   /norange/NAME?at=K ignores Range (always 200, whole body); the first request breaks off
#   /shifted/NAME?at=K honours Range but answers from byte 0 (206); the first breaks off
#   /grown/NAME?at=K   honours Range, but the resource has grown after the first request broke off
#   /flaky/NAME        503 to the first request, then the file
#   /status/CODE       answers CODE
#   /redirect/NAME     302 to /files/NAME
#   /goto?url=U        302 to U
#   /stall/NAME        headers and 100 bytes (from the Range start), then nothing
#   /silent            accepts the request and never answers
#   /huge              announces a body of 10^12 bytes
#   /chunked/NAME      the file without Content-Length
#   /auth/NAME         the file for Basic user "user", password "pa/ss"; else 401
#   /trickle/NAME      the file's headers, then one byte every 0.2 s
#   /bigheader         an answer with one header line of 200,000 bytes
#   /manyheaders       an answer with 2,000 header lines of 100 bytes
#   /garbage           an answer whose status line is no HTTP
import argparse
import base64
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
SEEN = set()
ARGS = None


def log(line):
    with LOCK:
        with open(ARGS.log, "a") as f:
            f.write(line + "\n")


def first_time(key):
    with LOCK:
        if key in SEEN:
            return False
        SEEN.add(key)
        return True


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=(), length=None):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def break_off(self, status, body, cut, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:cut])
        self.wfile.flush()
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def read_file(self, name):
        path = os.path.join(ARGS.root, os.path.basename(name))
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError:
            return None

    def range_start(self):
        r = self.headers.get("Range")
        if r and r.startswith("bytes=") and r.endswith("-"):
            return int(r[6:-1])
        return 0

    def serve_range(self, data, start):
        stamp = [("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT")]
        if start == 0:
            self.send_body(200, data, stamp)
        elif start >= len(data):
            self.send_body(416, b"", [("Content-Range", "bytes */%d" % len(data))])
        else:
            cr = "bytes %d-%d/%d" % (start, len(data) - 1, len(data))
            self.send_body(206, data[start:], [("Content-Range", cr)] + stamp)

    def do_GET(self):
        proxied = self.path.startswith("http://")
        target = self.path
        if proxied:
            target = "/" + target.split("/", 3)[3] if target.count("/") >= 3 else "/"
        url = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        name = urllib.parse.unquote(parts[2]) if len(parts) > 2 else ""
        log("%s range=%s auth=%s proxy=%d" % (url.path, self.headers.get("Range", "-"),
                                                self.headers.get("Authorization", "-"),
                                                1 if proxied else 0))
        at = int(query.get("at", ["0"])[0])
        start = self.range_start()

        if kind == "status":
            self.send_body(int(name), b"no such thing\n")
            return
        if kind == "goto":
            self.send_body(302, b"", [("Location", query["url"][0])])
            return
        if kind == "silent":
            time.sleep(ARGS.lifetime)
            return
        if kind == "huge":
            self.send_body(200, b"", length=10**12)
            self.close_connection = True
            return
        if kind == "redirect":
            self.send_body(302, b"", [("Location", "/files/" + name)])
            return
        if kind == "bigheader":
            self.send_body(200, b"x", [("X-Big", "b" * 200000)])
            return
        if kind == "manyheaders":
            self.send_body(200, b"x", [("X-Many-%d" % i, "m" * 90) for i in range(2000)])
            return
        if kind == "garbage":
            self.wfile.write(b"GARBAGE LINE\r\nmore garbage\r\n\r\n")
            self.wfile.flush()
            self.close_connection = True
            return

        data = self.read_file(name)
        if data is None:
            self.send_body(404, b"not found\n")
            return
        if kind == "files":
            self.serve_range(data, start)
        elif kind == "drop":
            if start == 0:
                self.break_off(200, data, at)
            else:
                self.serve_range(data, start)
        elif kind == "norange":
            if first_time(target):
                self.break_off(200, data, at)
            else:
                self.send_body(200, data)
        elif kind == "shifted":
            if first_time(target):
                self.break_off(200, data, at)
            else:
                cr = "bytes 0-%d/%d" % (len(data) - 1, len(data))
                self.send_body(206, data, [("Content-Range", cr)])
        elif kind == "grown":
            if first_time(target):
                self.break_off(200, data, at)
            else:
                more = data + b"x" * 100
                cr = "bytes %d-%d/%d" % (start, len(more) - 1, len(more))
                self.send_body(206, more[start:], [("Content-Range", cr)])
        elif kind == "flaky":
            if first_time(target):
                self.send_body(503, b"busy\n")
            else:
                self.serve_range(data, start)
        elif kind == "stall":
            if start == 0:
                self.send_response(200)
            else:
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
            self.send_header("Content-Length", str(len(data) - start))
            self.end_headers()
            self.wfile.write(data[start:start + 100])
            self.wfile.flush()
            time.sleep(ARGS.lifetime)
        elif kind == "trickle":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:
                pass
            self.close_connection = True
        elif kind == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(data), data))
        elif kind == "auth":
            want = "Basic " + base64.b64encode(b"user:pa/ss").decode()
            if self.headers.get("Authorization") == want:
                self.serve_range(data, start)
            else:
                self.send_body(401, b"who are you\n", [("WWW-Authenticate", 'Basic realm="t"')])
        else:
            self.send_body(404, b"not found\n")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def handle_error(self, request, client_address):
        pass  # broken and refused handshakes are part of the tests


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--lifetime", type=float, default=120)
    p.add_argument("--tls", nargs=3, action="append", default=[],
                   metavar=("NAME", "CERT", "KEY"))
    ARGS = p.parse_args()

    servers = [("plain", Server(("127.0.0.1", 0), Handler))]
    for name, cert, key in ARGS.tls:
        s = Server(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        s.socket = ctx.wrap_socket(s.socket, server_side=True)
        servers.append((name, s))
    lines = ""
    for name, s in servers:
        lines += "PORT %s %d\n" % (name, s.server_address[1])
        threading.Thread(target=s.serve_forever, daemon=True).start()
    # One write, so that the reader sees all of it at once.
    os.write(1, (lines + "READY\n").encode())
    os.close(1)

    parent = os.getppid()
    deadline = time.monotonic() + ARGS.lifetime
    while time.monotonic() < deadline and os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    main()
