#!/usr/bin/python3
"""Loopback S3-style object store for tests.

Every PUT /<bucket>/<key> is checked by recomputing its Signature Version 4 with botocore's own
signer for the configured credential; a request that does not match is refused with 403 and
nothing is stored. What is accepted is kept under its decoded path, as the service decodes the key
(so "a%2Fb" and "a/b" name the same object). GET /<bucket>/<key> answers the stored bytes
(unsigned, for checks); GET /?path=<encoded path> does the same for a path an HTTP client would
rewrite on the way.

Like the real service, it refuses a request signed more than 15 minutes away from its own time,
and every answer carries a Date header. The credential comes from the environment: S3CHECK_SECRET_ID, S3CHECK_SECRET_KEY and
S3CHECK_SESSION_TOKEN (may be empty). The server listens on 127.0.0.1 on a free port and prints
that port on its first line of standard output. It stops when standard input reaches its end
(the parent test process is gone), when the parent process changes, or after --idle seconds
without a request.
"""

import argparse
import calendar
import hashlib
import hmac
import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

AUTHORIZATION = re.compile(
    r"^AWS4-HMAC-SHA256 Credential=(?P<id>[^/]+)/(?P<date>\d{8})/(?P<region>[^/]+)/(?P<service>[^/]+)/aws4_request,"
    r" ?SignedHeaders=(?P<signed>[a-z0-9;-]+), ?Signature=(?P<signature>[0-9a-f]{64})$"
)
REQUIRED_SIGNED = {"host", "x-amz-date", "x-amz-content-sha256"}
ALLOWED_SKEW_SECONDS = 15 * 60


class Store:
    def __init__(self, secret_id, secret_key, token):
        self.secret_id = secret_id
        self.secret_key = secret_key
        self.token = token or None
        self.objects = {}
        self.lock = threading.Lock()
        self.last_activity = time.monotonic()

    def touch(self):
        with self.lock:
            self.last_activity = time.monotonic()

    def check(self, method, path, headers, body):
        """Returns None when the request is signed correctly, else the reason it is not."""
        match = AUTHORIZATION.match(headers.get("Authorization", ""))
        if not match:
            return "missing or malformed Authorization"
        if match["id"] != self.secret_id:
            return "unknown access key id"
        amz_date = headers.get("x-amz-date", "")
        if not re.fullmatch(r"\d{8}T\d{6}Z", amz_date) or amz_date[:8] != match["date"]:
            return "x-amz-date missing or not matching the credential scope"
        signed_at = calendar.timegm(time.strptime(amz_date, "%Y%m%dT%H%M%SZ"))
        if abs(signed_at - time.time()) > ALLOWED_SKEW_SECONDS:
            return "RequestTimeTooSkewed"
        signed = match["signed"].split(";")
        required = REQUIRED_SIGNED | ({"x-amz-security-token"} if self.token else set())
        if not required.issubset(signed):
            return "required headers are not signed"
        to_sign = {}
        for name in signed:
            value = headers.get(name)
            if value is None:
                return "signed header %s is missing" % name
            to_sign[name] = value
        request = AWSRequest(method=method, url="http://" + headers["Host"] + path, headers=to_sign, data=body)
        request.context["timestamp"] = amz_date
        auth = S3SigV4Auth(Credentials(self.secret_id, self.secret_key, self.token), match["service"], match["region"])
        auth._modify_request_before_signing(request)
        if auth.signed_headers(auth.headers_to_sign(request)) != match["signed"]:
            return "signed header list differs"
        expected = auth.signature(auth.string_to_sign(request, auth.canonical_request(request)), request)
        if not hmac.compare_digest(expected, match["signature"]):
            return "signature does not match"
        return None


def make_handler(store):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def answer(self, status, body=b"", content_type="application/xml", extra=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in (extra or {}).items():
                self.send_header(name, value)
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_PUT(self):
            store.touch()
            length = self.headers.get("Content-Length")
            if length is None:
                self.answer(411, b"<Error><Code>MissingContentLength</Code></Error>")
                return
            body = self.rfile.read(int(length))
            reason = store.check("PUT", self.path, self.headers, body)
            if reason is not None:
                print("refused PUT %s: %s" % (self.path, reason), file=sys.stderr, flush=True)
                code = reason if reason == "RequestTimeTooSkewed" else "SignatureDoesNotMatch"
                self.answer(403, ("<Error><Code>%s</Code></Error>" % code).encode())
                return
            with store.lock:
                store.objects[unquote(urlsplit(self.path).path)] = body
            self.answer(200, extra={"ETag": '"%s"' % hashlib.md5(body).hexdigest()})

        def do_GET(self):
            store.touch()
            target = urlsplit(self.path)
            path = parse_qs(target.query).get("path", [target.path])[0]
            with store.lock:
                body = store.objects.get(unquote(path))
            if body is None:
                self.answer(404, b"<Error><Code>NoSuchKey</Code></Error>")
            else:
                self.answer(200, body, "application/octet-stream")

    return Handler


def watch_stdin(server):
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        server.stop_reason = "parent closed standard input"
        threading.Thread(target=server.shutdown, daemon=True).start()


def watch_idle_and_parent(server, store, idle, parent):
    while True:
        time.sleep(0.5)
        with store.lock:
            idle_for = time.monotonic() - store.last_activity
        if os.getppid() != parent or idle_for > idle:
            server.stop_reason = "idle" if idle_for > idle else "parent gone"
            server.shutdown()
            return


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--idle", type=float, default=120.0, help="seconds without a request before stopping")
    args = parser.parse_args()

    store = Store(
        os.environ.get("S3CHECK_SECRET_ID", ""),
        os.environ.get("S3CHECK_SECRET_KEY", ""),
        os.environ.get("S3CHECK_SESSION_TOKEN", ""),
    )
    if not store.secret_id or not store.secret_key:
        print("S3CHECK_SECRET_ID and S3CHECK_SECRET_KEY are required", file=sys.stderr)
        return 2

    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(store))
    server.daemon_threads = True
    server.stop_reason = ""
    print(server.server_address[1], flush=True)

    parent = os.getppid()
    threading.Thread(target=watch_stdin, args=(server,), daemon=True).start()
    threading.Thread(target=watch_idle_and_parent, args=(server, store, args.idle, parent), daemon=True).start()
    server.serve_forever(poll_interval=0.2)
    server.server_close()
    print("stopped: %s" % server.stop_reason, file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
