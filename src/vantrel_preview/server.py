"""The preview server. Rendering, lint and scan are the library's; this module only
maps request paths to files inside the folder given, and pushes a reload event over
server-sent events when the file a page shows changes."""
import argparse
import html
import json
import secrets
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import vantrel

HOST = "127.0.0.1"
POLL_SECONDS = 0.1
SOURCE_SUFFIX = ".kwo"
RELOAD_SCRIPT = ("new EventSource('/events?path=' + encodeURIComponent({path}))"
                 ".onmessage = () => location.reload();")


def resolve_inside(root: Path, relative: str):
    """The source file `relative` names inside `root`, or None: no escape by `..`,
    absolute paths or symbolic links, and only KWO files."""
    if not relative or "\0" in relative:
        return None
    try:
        target = (root / relative).resolve(strict=True)
    except (OSError, RuntimeError):
        return None
    if not target.is_relative_to(root) or not target.is_file() or target.suffix != SOURCE_SUFFIX:
        return None
    return target


def findings_html(source: str) -> str:
    rows = []
    for finding in json.loads(vantrel.lint(source)):
        if not finding["passed"]:
            rows.append((finding["severity"], finding["check"], finding["message"]))
    for finding in json.loads(vantrel.scan(source)):
        rows.append((finding["severity"], finding["rule"], finding["message"]))
    items = "".join(f"<li><strong>{html.escape(s)}</strong> {html.escape(n)}: {html.escape(m)}</li>"
                    for s, n, m in rows) or "<li>No findings.</li>"
    return ('<aside class="kwo-callout kwo-warning" aria-labelledby="kwo-findings">'
            f'<h2 id="kwo-findings">Findings</h2><ul>{items}</ul></aside>\n')


def preview_page(source: str, relative: str) -> str:
    """The themed page with the findings before the text and the reload script, the
    one script its policy lets run (by nonce)."""
    page = vantrel.compile(source, "html-standalone")
    nonce = secrets.token_urlsafe(18)
    page = page.replace("script-src 'none'", "script-src 'nonce-" + nonce + "'; connect-src 'self'", 1)
    page = page.replace('<main id="kwo-main">\n', '<main id="kwo-main">\n' + findings_html(source), 1)
    script = RELOAD_SCRIPT.format(path=json.dumps(relative).replace("<", "\\u003c"))
    return page.replace("</body>", f'<script nonce="{nonce}">{script}</script>\n</body>', 1)


def index_page(root: Path, files) -> str:
    items = "".join(f'<li><a href="/view/{urllib.parse.quote(r)}">{html.escape(r)}</a></li>'
                    for r in files) or "<li>No KWO files.</li>"
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
            f"<title>{html.escape(root.name)}</title></head><body><main><h1>{html.escape(root.name)}"
            f"</h1><ul>{items}</ul></main></body></html>\n")


class Handler(BaseHTTPRequestHandler):
    root: Path
    files: list
    only: Path | None  # the file given, when a file and not a folder was given

    def source(self, relative):
        target = resolve_inside(self.root, relative)
        return None if target is None or (self.only and target != self.only) else target

    def log_message(self, *args):
        pass

    def send_text(self, status, body, content_type="text/html; charset=utf-8"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        self.wfile.write(data)

    def not_found(self):
        self.send_text(404, "not found\n", "text/plain; charset=utf-8")

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/":
            return self.send_text(200, index_page(self.root, self.files))
        if url.path.startswith("/view/"):
            return self.view(urllib.parse.unquote(url.path[len("/view/"):]))
        if url.path == "/favicon.ico":  # none: an empty answer keeps the console quiet
            self.send_response(204)
            return self.end_headers()
        if url.path == "/events":
            query = urllib.parse.parse_qs(url.query)
            return self.events(query.get("path", [""])[0])
        return self.not_found()

    def view(self, relative):
        target = self.source(relative)
        if target is None:
            return self.not_found()
        try:
            source = target.read_text(encoding="utf-8")
            self.send_text(200, preview_page(source, relative))
        except (OSError, UnicodeDecodeError, ValueError) as error:
            self.send_text(500, f"cannot render {html.escape(relative)}: {html.escape(str(error))}\n",
                           "text/plain; charset=utf-8")

    def events(self, relative):
        target = self.source(relative)
        if target is None:
            return self.not_found()
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        stamp = stat_stamp(target)
        try:
            while True:
                time.sleep(POLL_SECONDS)
                now = stat_stamp(target)
                if now != stamp:
                    self.wfile.write(b"data: reload\n\n")
                    self.wfile.flush()
                    return
                self.wfile.write(b": wait\n\n")
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            return


def stat_stamp(path: Path):
    try:
        st = path.stat()
        return (st.st_mtime_ns, st.st_size, st.st_ino)
    except OSError:
        return None


def main(argv) -> int:
    parser = argparse.ArgumentParser(prog="kwo preview")
    parser.add_argument("path")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args(argv)
    given = Path(args.path)
    if not given.exists():
        print(f"kwo: preview: {args.path}: no such file or folder", file=sys.stderr)
        return 2
    given = given.resolve()
    root = given if given.is_dir() else given.parent
    if given.is_dir():
        files = sorted(str(p.relative_to(root)) for p in root.rglob("*" + SOURCE_SUFFIX)
                       if resolve_inside(root, str(p.relative_to(root))))
    else:
        files = [given.name]
    handler = type("PreviewHandler", (Handler,), {"root": root, "files": files,
                                                   "only": None if given.is_dir() else given})
    try:
        server = ThreadingHTTPServer((HOST, args.port), handler)
    except OSError as error:
        print(f"kwo: preview: cannot listen on {HOST}:{args.port}: {error}", file=sys.stderr)
        return 2
    server.daemon_threads = True
    print(f"http://{HOST}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0
