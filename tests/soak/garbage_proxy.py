#!/usr/bin/env python3
"""A loopback HTTP proxy in front of the development backend that answers garbage at a rate.

    garbage_proxy.py --upstream http://127.0.0.1:PORT --rate 0.3 --port-file FILE [--seed N]

Listens on 127.0.0.1 (a free port, written to --port-file once serving). Each GET is, with
probability RATE, answered by one of the faults below instead of the backend's answer; otherwise
it is passed through unchanged. Every answer is counted by kind; SIGTERM prints the counts as one
line "garbage: total=N passed=N <kind>=N ..." on stdout and ends the proxy.

Faults: random bytes with status 200; the real body cut in the middle; a JSON value of the wrong
shape; bytes that are not UTF-8 inside a JSON string; status 500 with an HTML page; a body far
longer than announced; the connection closed without an answer; an answer held back for a few
seconds and then dropped (a backend that stalls).
"""

import argparse
import collections
import http.server
import os
import random
import signal
import socket
import sys
import threading
import time
import urllib.error
import urllib.request

FAULTS = ["random_bytes", "truncated", "wrong_shape", "bad_utf8", "status_500", "oversized", "reset", "stall"]


class Proxy(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, upstream, rate, seed, stall_seconds):
        super().__init__(address, Handler)
        self.upstream = upstream.rstrip("/")
        self.rate = rate
        self.random = random.Random(seed)
        self.lock = threading.Lock()
        self.counts = collections.Counter()
        self.stall_seconds = stall_seconds

    def pick(self):
        with self.lock:
            self.counts["total"] += 1
            if self.random.random() >= self.rate:
                self.counts["passed"] += 1
                return None, self.random.random()
            kind = self.random.choice(FAULTS)
            self.counts[kind] += 1
            return kind, self.random.random()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # quiet: the soak prints the counts at the end
        pass

    def fetch(self):
        try:
            with urllib.request.urlopen(self.server.upstream + self.path, timeout=10) as answer:
                return answer.status, answer.read(), answer.headers.get("Content-Type", "application/json")
        except urllib.error.HTTPError as e:
            return e.code, e.read(), "text/plain"
        except (urllib.error.URLError, OSError) as e:
            return 502, str(e).encode(), "text/plain"

    def send(self, status, body, content_type="application/json", length=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_GET(self):
        kind, r = self.server.pick()
        if kind is None:
            status, body, content_type = self.fetch()
            self.send(status, body, content_type)
        elif kind == "random_bytes":
            self.send(200, bytes(self.server.random.getrandbits(8) for _ in range(int(r * 4096) + 1)))
        elif kind == "truncated":
            status, body, content_type = self.fetch()
            self.send(200, body[: max(1, int(len(body) * r))], content_type)
        elif kind == "wrong_shape":
            self.send(200, [b"[]", b"null", b"42", b'"config"', b'{"ad_count_ctrl": 7}', b"{}"][int(r * 6) % 6])
        elif kind == "bad_utf8":
            self.send(200, b'{"ad_ctrl": "{ad_load_delay=\xff\xfe}", "version": "\xc3(", "status":"success","countryCode":"\xe2\x28\xa1"}')
        elif kind == "status_500":
            self.send(500, b"<html><body>Internal Server Error</body></html>", "text/html")
        elif kind == "oversized":
            # Announces less than it sends: a reader that trusts the length stops early.
            self.send(200, b'{"version":"1"' + b" " * 200000 + b"}", length=10)
        elif kind == "reset":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif kind == "stall":
            time.sleep(self.server.stall_seconds)
            self.close_connection = True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--upstream", required=True, help="address of the real backend, http://127.0.0.1:PORT")
    parser.add_argument("--rate", type=float, default=0.3, help="share of answers replaced by garbage (0..1)")
    parser.add_argument("--port-file", required=True, help="the bound port is written here once serving")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--stall-seconds", type=float, default=5.0, help="how long a stalled answer is held")
    args = parser.parse_args()
    if not 0.0 <= args.rate <= 1.0:
        parser.error("--rate must be between 0 and 1")

    proxy = Proxy(("127.0.0.1", 0), args.upstream, args.rate, args.seed, args.stall_seconds)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(f"{proxy.server_address[1]}\n")
    os.replace(args.port_file + ".tmp", args.port_file)

    def stop(*_):
        threading.Thread(target=proxy.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    proxy.serve_forever(poll_interval=0.2)
    counts = proxy.counts
    rest = " ".join(f"{k}={counts[k]}" for k in FAULTS if counts[k])
    print(f"garbage: total={counts['total']} passed={counts['passed']} {rest}".rstrip(), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
