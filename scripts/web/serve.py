#!/usr/bin/env python3
"""`make serve-web`: serves build-web/ on 127.0.0.1 with the cross-origin isolation headers that
a threaded WebAssembly page needs (COOP/COEP), and the development backend behind the same
origin: /api/... is passed to a sinkhole-devserver started here on a free port, so the page
needs no CORS. The backend's own address in its answers (picture links in the configuration)
becomes this server's /api address.

    python3 scripts/web/serve.py [--port 8080] [--root build-web] [--devserver build/bin/sinkhole-devserver]

Prints "serve-web: http://127.0.0.1:PORT/" once listening (PORT 0: a free port). Ctrl-C stops
both servers.
"""
import argparse
import http.client
import http.server
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
ISOLATION = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
}
TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8"}


def start_devserver(binary, root, config=None):
    """Starts the backend on a free loopback port; returns (process, port)."""
    port_file = pathlib.Path(tempfile.mkdtemp(prefix="serve-web-")) / "port"
    command = [str(binary), "--port", "0", "--root", str(root), "--port-file", str(port_file)]
    if config:
        command += ["--config", str(config)]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if process.poll() is not None:
            sys.exit(f"serve-web: {binary} stopped at start (exit {process.returncode})")
        text = port_file.read_text().strip() if port_file.exists() else ""
        if text:
            return process, int(text)
        time.sleep(0.05)
    process.kill()
    sys.exit("serve-web: the development backend did not report its port within 30 s")


def stop_on_signal(*_):
    raise KeyboardInterrupt


def make_handler(root, backend_port):
    backend_base = f"http://127.0.0.1:{backend_port}".encode()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=str(root), **kwargs)

        def end_headers(self):
            for name, value in ISOLATION.items():
                self.send_header(name, value)
            self.send_header("Cache-Control", "no-cache")
            super().end_headers()

        def guess_type(self, path):
            return TYPES.get(os.path.splitext(path)[1], None) or super().guess_type(path)

        def do_GET(self):
            if self.path == "/api" or self.path.startswith("/api/") or self.path.startswith("/api?"):
                self.proxy()
            else:
                super().do_GET()

        def proxy(self):
            target = self.path[len("/api"):] or "/"
            if not target.startswith("/"):
                target = "/" + target
            try:
                connection = http.client.HTTPConnection("127.0.0.1", backend_port, timeout=30)
                connection.request("GET", target)
                answer = connection.getresponse()
                body = answer.read()
                connection.close()
            except OSError as error:
                self.send_error(502, f"development backend: {error}")
                return
            own_base = f"http://{self.headers.get('Host', '127.0.0.1')}/api".encode()
            body = body.replace(backend_base, own_base)
            self.send_response(answer.status)
            self.send_header("Content-Type", answer.getheader("Content-Type", "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):  # one short line per request on stderr
            sys.stderr.write("serve-web: %s %s\n" % (self.address_string(), format % args))

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080, help="port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--root", default=str(REPO / "build-web"), help="folder with index.html")
    parser.add_argument("--devserver", default=str(REPO / "build" / "bin" / "sinkhole-devserver"))
    parser.add_argument("--backend-root", default=str(REPO / "tools" / "devserver" / "root"))
    parser.add_argument("--config", help="server-form ad configuration the backend answers (default: its ROOT/config.json)")
    parser.add_argument("--port-file", help="write the bound port here once listening")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()

    root = pathlib.Path(args.root)
    if not (root / "index.html").is_file():
        sys.exit(f"serve-web: {root}/index.html not found: run `make web` first")
    if not pathlib.Path(args.devserver).is_file():
        sys.exit(f"serve-web: {args.devserver} not found: run `make build` first")
    # SIGTERM (the browser test, `timeout`) ends the server the same way as Ctrl-C, so the
    # backend is always stopped with it.
    signal.signal(signal.SIGTERM, stop_on_signal)
    backend, backend_port = start_devserver(args.devserver, args.backend_root, args.config)
    handler = make_handler(root, backend_port)
    if args.quiet:
        handler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    port = server.server_address[1]
    if args.port_file:
        pathlib.Path(args.port_file).write_text(f"{port}\n")
    print(f"serve-web: http://127.0.0.1:{port}/  (development backend on 127.0.0.1:{backend_port}, "
          f"behind /api)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        backend.terminate()
        try:
            backend.wait(timeout=5)
        except subprocess.TimeoutExpired:
            backend.kill()


if __name__ == "__main__":
    main()
