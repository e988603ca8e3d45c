#!/usr/bin/env python3
"""An independent fake of the platform's web API, over HTTPS, for tests of the client.

Usage: fake_web_api.py --cert server.pem --key server.key [--port 0]

Prints "PORT <n>" on standard output once it listens on 127.0.0.1. Every answer of the web API
is a JSON object {"code", "msg", "data"}; code 1 means success. The fake knows one account
(FAKE_USER / FAKE_PASSWORD below); a sign-in hands out a token that the other endpoints expect
in the "XX-Token" header.

Control endpoints for the tests (never recorded):
  GET  /__fake/requests         every request so far: [{"method", "path", "headers": [[name, value]...],
                                "body"}] (path with its query; body as text)
  POST /__fake/reset            forgets the requests, the failure shape and the canned answers
  POST /__fake/failure          {"shape": NAME or null, "path": optional path it applies to}
                                shapes: "status502", "html", "non_json", "slow", "code_not_one",
                                "code_as_text"
  POST /__fake/answer           {"path", "status", "content_type", "body"}: answer that path with
                                exactly this from now on
  POST /__fake/gateway_list     {"form": "paged" or "plain"}: the gateway list inside a page object
                                at "data"."data" (the default), or as the array at "data"
  POST /__fake/hold             {"path": PATH or null}: requests to that path are recorded at once
                                and answered only when the hold ends (another hold, null or a
                                reset), or after HOLD_LIMIT_SECONDS at the latest
"""
import argparse
import json
import ssl
import sys
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

FAKE_USER = "user@example.com"
FAKE_PASSWORD = "correct horse"
LATEST_VERSION = "0.2.0"
SLOW_SECONDS = 6.5  # beyond the client's 5 s limit
HOLD_LIMIT_SECONDS = 30

GATEWAYS = [
    {"id": "11", "name": "Tokyo 1", "alias": "Japan", "domain": "jp1.gw.example.net",
     "gateway_port": "443", "region": "Asia", "protocol": "anyconnect", "flag": "🇯🇵",
     "recommended": True},
    {"id": "12", "name": "Frankfurt", "alias": "Germany", "domain": "de1.gw.example.net",
     "gateway_port": "8443", "region": "Europe", "protocol": "anyconnect", "flag": "🇩🇪"},
    {"id": "13", "name": "Dallas", "alias": "United States", "domain": "us1.gw.example.net",
     "gateway_port": "443", "region": "America", "protocol": "anyconnect"},
]

PAGES = {
    "10": {"post_title": "Service Agreement", "post_content": "<h1>Service Agreement</h1><p>Terms.</p>"},
    "11": {"post_title": "Privacy Policy", "post_content": "<h1>Privacy</h1><p>We keep little.</p>"},
    "12": {"post_title": "Open Source Components", "post_content": "<ul><li>Qt</li></ul>"},
}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.held = None  # (path, event set when the hold ends)
        self.reset()

    def reset(self):
        self.requests = []
        self.failure = None  # (shape, path or None)
        self.answers = {}
        self.tokens = set()
        self.gateway_list_form = "paged"
        self.hold(None)

    def hold(self, path):
        if self.held:
            self.held[1].set()
        self.held = (path, threading.Event()) if path else None


STATE = State()


def envelope(code, msg, data):
    return {"code": code, "msg": msg, "data": data}


def version_tuple(text):
    try:
        return tuple(int(part) for part in text.split("."))
    except ValueError:
        return ()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeWebApi/1.0"

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    # -- plumbing -------------------------------------------------------------------------------

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, status, body, content_type="application/json; charset=utf-8", reason=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body, ensure_ascii=False)
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status, reason)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def handle_any(self, method):
        raw = self.read_body()
        url = urlsplit(self.path)
        if url.path.startswith("/__fake/"):
            self.control(method, url.path, raw)
            return
        with STATE.lock:
            STATE.requests.append({
                "method": method,
                "path": self.path,
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": raw.decode("utf-8", errors="replace"),
            })
            held = STATE.held if STATE.held and STATE.held[0] == url.path else None
        if held:
            held[1].wait(HOLD_LIMIT_SECONDS)
        with STATE.lock:
            canned = STATE.answers.get(url.path)
            failure = STATE.failure
        if canned is not None:
            self.send(canned["status"], canned["body"], canned.get("content_type"))
            return
        if failure and failure[1] in (None, url.path):
            if self.fail(failure[0]):
                return
        self.api(method, url, raw, failure[0] if failure and failure[1] in (None, url.path) else None)

    def control(self, method, path, raw):
        request = json.loads(raw or b"{}")
        with STATE.lock:
            if path == "/__fake/requests" and method == "GET":
                self.send(200, STATE.requests)
                return
            if path == "/__fake/reset" and method == "POST":
                STATE.reset()
            elif path == "/__fake/failure" and method == "POST":
                shape = request.get("shape")
                STATE.failure = (shape, request.get("path")) if shape else None
            elif path == "/__fake/answer" and method == "POST":
                STATE.answers[request["path"]] = request
            elif path == "/__fake/gateway_list" and method == "POST" and request.get("form") in ("paged", "plain"):
                STATE.gateway_list_form = request["form"]
            elif path == "/__fake/hold" and method == "POST":
                STATE.hold(request.get("path"))
            else:
                self.send(404, {"error": "unknown control"})
                return
        self.send(200, {"ok": True})

    # Failure shapes that replace the whole answer. Returns False for shapes that only change
    # the answer's content.
    def fail(self, shape):
        if shape == "status502":
            self.send(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html", "Bad Gateway")
        elif shape == "html":
            self.send(200, "<!DOCTYPE html><html><body><p>Maintenance</p></body></html>", "text/html")
        elif shape == "non_json":
            self.send(200, "this is not json", "application/json")
        elif shape == "slow":
            time.sleep(SLOW_SECONDS)
            return False
        else:
            return False
        return True

    # -- the web API --------------------------------------------------------------------------

    def signed_in(self):
        with STATE.lock:
            return self.headers.get("XX-Token") in STATE.tokens

    def answer(self, data, shape, msg="ok"):
        if shape == "code_not_one":
            self.send(200, envelope(0, "服务器错误", None))
        elif shape == "code_as_text":
            self.send(200, {"code": "1", "msg": msg, "data": data})
        else:
            self.send(200, envelope(1, msg, data))

    def not_signed_in(self):
        self.send(200, envelope(10001, "请先登录", None))

    def api(self, method, url, raw, shape):
        route = (method, url.path)
        query = parse_qs(url.query)
        try:
            body = json.loads(raw) if raw else {}
        except ValueError:
            self.send(400, {"code": 0, "msg": "body is not JSON", "data": None})
            return

        if route == ("POST", "/api/user/Public/login"):
            if body.get("username") != FAKE_USER or body.get("password") != FAKE_PASSWORD:
                self.send(200, envelope(0, "用户名或密码错误", None))
                return
            token = uuid.uuid4().hex
            with STATE.lock:
                STATE.tokens.add(token)
            self.answer({"token": token, "user": {"user_nickname": "Tester", "avatar": "",
                                                   "invite_code": "INV123"}}, shape, "登录成功")
        elif route == ("GET", "/api/tessmoor/Gateway/getDefaultGateway"):
            if not self.signed_in():
                return self.not_signed_in()
            record = dict(GATEWAYS[0], more={"thumbnail": "https://img.example.net/flags/jp.png"})
            self.answer(record, shape)
        elif route == ("GET", "/api/user/Public/getUserSubscriptionExpireTime"):
            if not self.signed_in():
                return self.not_signed_in()
            self.answer({"end_time": "2031-01-31 23:59:59"}, shape)
        elif route == ("GET", "/api/tessmoor/Version/checkClientUpdate"):
            version = query.get("version", [""])[0]
            code = query.get("code", [""])[0]
            self.answer({"download_url": "https://downloads.example.net/%s/halvane-%s" % (code, LATEST_VERSION),
                         "app_store_url": "",
                         "need_update": version_tuple(version) < version_tuple(LATEST_VERSION)}, shape)
        elif route == ("POST", "/api/tessmoor/Gateway/getUserConnectedGatewaysList"):
            if not self.signed_in():
                return self.not_signed_in()
            chosen = [g for g in GATEWAYS if g["id"] == str(body.get("gatewayId"))]
            self.answer(chosen + [g for g in GATEWAYS if g not in chosen], shape)
        elif route == ("POST", "/api/tessmoor/Gateway/reportConnect"):
            self.answer(None, shape)
        elif route == ("GET", "/api/user/Sso/getToken"):
            if not self.signed_in():
                return self.not_signed_in()
            self.answer({"url": "/user/sso/login", "token": "sso-" + uuid.uuid4().hex}, shape)
        elif route == ("GET", "/api/tessmoor/Gateway/getGatewayList"):
            with STATE.lock:
                form = STATE.gateway_list_form
            if form == "plain":
                self.answer(GATEWAYS, shape)
            else:
                self.answer({"data": GATEWAYS, "total": len(GATEWAYS), "per_page": 50, "current_page": 1}, shape)
        elif route == ("GET", "/api/portal/Pages/read"):
            page = PAGES.get(query.get("id", [""])[0])
            if page is None:
                self.send(200, envelope(0, "页面不存在", None))
            else:
                self.answer(page, shape)
        elif route == ("POST", "/api/tessmoor/Report/reportError"):
            self.answer(None, shape)
        else:
            self.send(404, "<html><body>Not Found</body></html>", "text/html", "Not Found")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    # Offered as the service's TLS front offers them. The fake itself speaks HTTP/1.1 only, so a
    # client that picks h2 gets no answer: HTTP/2 has no reason phrase, and clients must keep the
    # phrase of a failure ("HTTP 502: Bad Gateway").
    context.set_alpn_protocols(["h2", "http/1.1"])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
