#!/usr/bin/env python3
"""Walks the desktop host through every screen as a user does, inside the tour's namespaces (see
test_tour.py): the fake web API on this namespace's loopback under the web base URL's host name,
an X server of its own, and `halvane` driven through its accessible controls. Every step leaves a
screenshot of the window in the artefacts folder; any step that does not show what it should ends
the tour with a failure.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request
import ssl
import pyatspi
from urllib.parse import urlsplit

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "client", "ui", "host", "tests", "screenshot"))
sys.path.insert(0, HERE)

from screenshot_test import VirtualDisplay, run, shown_window  # noqa: E402
from accessible_app import AccessibleApp, NotFound  # noqa: E402

FAKE_WEB_API = os.path.join(ROOT, "tests", "peers", "fake_web_api.py")
USERNAME, PASSWORD = "user@example.com", "correct horse"


class FakeWebApi:
    """The fake web API on port 443 of this namespace's loopback, with canned gateway answers that
    lead to the tour's gateway."""

    def __init__(self, base_url, cert, key, gateway):
        self.base = base_url
        self.process = subprocess.Popen(["python3", FAKE_WEB_API, "--cert", cert, "--key", key, "--port", "443"],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT"):
            raise RuntimeError(f"the fake web API did not start: {line!r}")
        self.tls = ssl.create_default_context(cafile=os.environ["SSL_CERT_FILE"])
        address, port = gateway.rsplit(":", 1)
        record = {"id": "21", "name": "Test Gateway", "alias": "Test Gateway", "domain": address, "gateway_port": port,
                  "region": "Lab", "protocol": "anyconnect", "flag": "🇳🇱"}
        others = [{"id": "11", "name": "Tokyo 1", "alias": "Japan", "domain": "jp1.gw.example.net",
                   "gateway_port": "443", "region": "Asia", "protocol": "anyconnect", "flag": "🇯🇵"},
                  {"id": "12", "name": "Frankfurt", "alias": "Germany", "domain": "de1.gw.example.net",
                   "gateway_port": "8443", "region": "Europe", "protocol": "anyconnect", "flag": "🇩🇪"}]
        envelope = lambda data: json.dumps({"code": 1, "msg": "ok", "data": data}, ensure_ascii=False)
        default = dict(others[0], more={"thumbnail": "🇯🇵"})
        self.answer("/api/tessmoor/Gateway/getDefaultGateway", envelope(default))
        self.answer("/api/tessmoor/Gateway/getGatewayList",
                    envelope({"data": [record] + others, "total": 3, "per_page": 50, "current_page": 1}))

    def control(self, method, path, body=None):
        request = urllib.request.Request(self.base + path, method=method,
                                         data=json.dumps(body).encode() if body is not None else None)
        with urllib.request.urlopen(request, context=self.tls, timeout=10) as answer:
            return json.loads(answer.read())

    def answer(self, path, body):
        self.control("POST", "/__fake/answer", {"path": path, "status": 200,
                                                "content_type": "application/json; charset=utf-8", "body": body})

    def requested(self, path) -> bool:
        return any(r["path"].split("?")[0] == path for r in self.control("GET", "/__fake/requests"))

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Tour:
    def __init__(self, host, artefacts):
        self.artefacts = artefacts
        self.step = 0
        self.log_path = os.path.join(artefacts, "tour_halvane.log")
        self.log = open(self.log_path, "w")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", ASAN_OPTIONS="detect_leaks=0")
        self.host = subprocess.Popen([host], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        self.window = None
        while self.window is None and time.monotonic() < deadline and self.host.poll() is None:
            self.window = shown_window()
            time.sleep(0.2)
        if self.window is None:
            raise RuntimeError("the window of halvane was never shown")
        self.app = AccessibleApp("halvane")
        self.expected = None  # the control the last step waited for

    def screenshot(self, name, moment=None):
        """Saves the window as NN_name.png once the control the step waited for stands still (its
        page has slid in); for a picture of a running animation, `moment` seconds on instead."""
        if moment is not None:
            time.sleep(moment)
        elif self.expected is not None:
            self.app.wait_at_rest(self.expected)
        self.step += 1
        window = shown_window() or self.window
        scratch = os.path.join(self.artefacts, ".screen.png")
        run("import", "-window", "root", scratch)
        path = os.path.join(self.artefacts, f"tour_{self.step:02d}_{name}.png")
        crop = f"{window['width']}x{window['height']}+{window['x']}+{window['y']}"
        run("convert", scratch, "-crop", crop, "+repage", path)
        os.remove(scratch)
        print(f"step {self.step}: {name} -> {path}", flush=True)

    def expect(self, name, role=None, timeout=15, partial=False):
        self.expected = self.app.find(name, role, timeout, partial)

    def press(self, name, role=None, timeout=15):
        """A real click on the control, as a user makes it."""
        self.app.click(name, role, timeout)

    def ended(self, timeout):
        try:
            self.host.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        if self.host.poll() is None:
            self.host.terminate()
            try:
                self.host.wait(10)
            except subprocess.TimeoutExpired:
                self.host.kill()
        self.log.close()


def walk(tour: Tour, web: FakeWebApi):
    """The user's way through every screen."""
    # Signed out: the main screen, and the power button leads to the sign-in screen.
    tour.expect("Not Connected")
    tour.screenshot("main_signed_out")
    tour.press("Connect")
    tour.expect("Sign In")
    tour.screenshot("sign_in")
    tour.app.type_into("Email", USERNAME)
    # The password field offers no name to a screen reader: it is the next field.
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", PASSWORD], check=True)
    tour.screenshot("sign_in_filled")
    tour.press("Sign In")

    # Signed in: the main screen with the default gateway and the subscription note.
    tour.expect("Subscribed until 2031-01-31 23:59:59", timeout=20)
    tour.expect("Tokyo 1")
    tour.screenshot("main_signed_in")

    # The node selection, and the tour's gateway chosen.
    tour.press("Selected Location")
    tour.expect("Recommended")
    tour.screenshot("node_selection")
    tour.press("All")
    tour.expect("Test Gateway", timeout=20)
    tour.screenshot("node_selection_all")
    tour.press("Test Gateway")
    tour.expect("Test Gateway")
    tour.screenshot("node_chosen")

    # Connect: the glow and the ring, then "Connected".
    tour.press("Connect")
    tour.screenshot("connecting", moment=0.2)
    tour.expect("Connected", timeout=20)
    tour.screenshot("connected", moment=2.5)

    # Settings and each tab, an article and back.
    tour.press("Preferences")
    tour.expect("General")
    tour.screenshot("settings")
    for tab in ("Account", "Advanced", "About"):
        tour.press(tab)
        tour.app.wait_for_state(tour.app.find(tab), pyatspi.STATE_SELECTED)  # its card is shown
        tour.screenshot(f"settings_{tab.lower()}")
    tour.press("Privacy Policy")
    # The article's title is a text beside its back control.
    tour.expect("Privacy Policy", role="label")
    # Its body comes from the web API (the fake's privacy article).
    tour.expect("We keep little.", partial=True)
    tour.screenshot("article")
    tour.press("Back")
    tour.expect("Current version")
    tour.screenshot("settings_after_article")

    # Chinese, back to the main screen in Chinese.
    tour.press("General")
    tour.press("中文")
    tour.expect("通用")
    tour.screenshot("settings_zh")
    tour.press("返回")
    tour.expect("已连接")
    tour.screenshot("main_zh_connected")

    # Close through the dialog: disconnect first, then the window closes and the host ends.
    tour.press("关闭")
    tour.expect("关闭应用还是最小化窗口？")
    tour.screenshot("close_dialog_zh")
    # The dialog's button is the last control of that name (the window's close mark comes first).
    tour.app.click_last("关闭")
    if not tour.ended(15):
        raise AssertionError("the host did not end after Close")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--web-base-url", required=True)
    parser.add_argument("--web-cert", required=True)
    parser.add_argument("--web-key", required=True)
    parser.add_argument("--gateway", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    os.makedirs(options.artefacts, exist_ok=True)

    web = FakeWebApi(options.web_base_url, options.web_cert, options.web_key, options.gateway)
    try:
        with VirtualDisplay():
            tour = Tour(options.host, options.artefacts)
            try:
                walk(tour, web)
            except Exception:
                traceback.print_exc()
                try:
                    tour.screenshot("failed", moment=0)
                except Exception:
                    pass
                return 1
            finally:
                tour.stop()
                print(f"host log: {tour.log_path}")
    finally:
        web.stop()
    print("the tour reached every screen")
    return 0


if __name__ == "__main__":
    sys.exit(main())
