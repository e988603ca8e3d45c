#!/usr/bin/env python3
"""The measuring half of bench/ui_idle/run (which sets up the namespace and the session bus).

Starts a stand-in for the local control service on 127.0.0.1:18999, an X server, and halvane with
a signed-in user; measures the processor time halvane spends over N seconds on the main screen
while it shows "Not Connected", then presses the power button and measures again once the screen
shows "Connected", and once more after the window's own Minimize button (on an X server without a
window manager the window stays mapped, but it is minimised to Qt and to the user interface).
"""

import argparse
import json
import os
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.dont_write_bytecode = True
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "client", "ui", "host", "tests", "screenshot"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "tour"))

from screenshot_test import VirtualDisplay, shown_window  # noqa: E402
from accessible_app import AccessibleApp  # noqa: E402

TARGET_PERCENT = 15.0


class ConnectedService(BaseHTTPRequestHandler):
    """Answers like tandrel with a run that is up."""
    protocol_version = "HTTP/1.1"
    ANSWERS = {
        ("POST", "/connect"): {"ok": True, "status": "connecting"},
        ("POST", "/disconnect"): {"ok": True, "status": "disconnected"},
        ("GET", "/status"): {"ok": True, "data": {"state": "connected", "engine_state": "Running"}},
        ("GET", "/metrics"): {"ok": True, "data": {"bytes_in": 0, "bytes_out": 0}},
    }

    def log_message(self, *_):
        pass

    def answer(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        body = json.dumps(self.ANSWERS.get((method, self.path), {"ok": False, "error": "not found"})).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


def cpu_seconds(pid: int) -> float:
    """User and system time of the process and its threads so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    return ticks / os.sysconf("SC_CLK_TCK")


def measure(pid: int, seconds: float) -> float:
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def signed_in_home():
    """Preferences of a user who signed in before: the password is moved to the credential store."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "Halvane", "halvane")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "preferences.json"), "w") as f:
        json.dump({"username": "user@example.com", "password": "correct horse"}, f)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--label", default="default renderer")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment setting for halvane, such as QT_QUICK_BACKEND=software")
    options = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 18999), ConnectedService)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    signed_in_home()
    figures = {}
    with VirtualDisplay():
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(entry.split("=", 1) for entry in options.env)
        host = subprocess.Popen([options.host], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while shown_window() is None and time.monotonic() < deadline:
                time.sleep(0.2)
            app = AccessibleApp("halvane")
            app.find("Not Connected")
            time.sleep(3)  # start-up work over
            figures["idle"] = measure(host.pid, options.seconds)
            app.click("Connect")
            app.find("Connected", timeout=20)
            time.sleep(3)  # the first poll is behind us
            figures["connected"] = measure(host.pid, options.seconds)
            app.click("Minimize")
            time.sleep(3)
            figures["minimised"] = measure(host.pid, options.seconds)
        finally:
            host.terminate()
            host.wait(10)
    server.shutdown()
    failed = False
    for look, percent in figures.items():
        verdict = "ok" if percent <= TARGET_PERCENT else "over the target"
        failed |= percent > TARGET_PERCENT
        print(f"halvane ({options.label}), main screen {look:9s}: {percent:5.1f} % of one core over {options.seconds:g} s "
              f"(target <= {TARGET_PERCENT:g} %): {verdict}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
