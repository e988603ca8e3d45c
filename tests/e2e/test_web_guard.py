#!/usr/bin/env python3
"""Web pages cannot drive tandrel (needs root): headless Chromium in the client namespace opens a
page under a host name that re-binds to 127.0.0.1 and reads /status and posts /connect on its own
origin, and a page of another site that tries to disconnect and to connect. tandrel's records
and /status show that each request was refused and that the running tunnel did not change.

    test_web_guard.py <path of tandrel>

The browser reaches only the namespace's own loopback: the re-bound name comes from its
host-resolver rules, and everything else it would fetch by itself is switched off.
"""

import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from tunnel_fixture import TunnelFixture  # noqa: E402

TANDREL = None
PAGES_PORT = 8080
API_PORT = 18999
REBOUND = "rebound.test"


class Browser:
    """Headless Chromium on one page, in the client namespace, until stopped."""

    def __init__(self, f, url: str):
        self._profile = tempfile.mkdtemp(prefix="halvane-chromium-", dir=f.dir)
        self._log = open(os.path.join(f.dir, "chromium.log"), "a")
        self.process = f.net.client.popen(
            [shutil.which("chromium"), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-default-apps", "--disable-extensions", "--no-default-browser-check",
             "--enable-logging=stderr",
             f"--user-data-dir={self._profile}",
             # The one name the pages use maps to loopback, every other name fails unresolved.
             f"--host-resolver-rules=MAP {REBOUND} 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
             url],
            stdout=self._log, stderr=self._log)

    def console(self) -> str:
        """What the page logged on the browser's console."""
        with open(self._log.name) as log:
            return "".join(line for line in log if ":CONSOLE" in line and "chrome://" not in line)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()


class PageServer:
    """web_pages.py in the client namespace; its output lines arrive through a queue."""

    def __init__(self, f):
        self.process = f.net.client.popen(
            ["python3", os.path.join(HERE, "web_pages.py"), "--port", str(PAGES_PORT),
             "--rebind-port", str(API_PORT)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=f.output_file("pages.err"), text=True)
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self._lines.put(line.strip())

    def command(self, line: str):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, prefix: str, timeout=60.0) -> str:
        """The rest of the next line that begins with `prefix`."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self._lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"the page server never printed {prefix!r}")
            if line.startswith(prefix):
                return line[len(prefix):].strip()


class WebGuardTest(unittest.TestCase):
    def wait_for_refusals(self, f, browser, wanted: dict, timeout=60.0):
        """Waits until tandrel's log holds at least the wanted number of refusals of each kind."""
        deadline = time.monotonic() + timeout
        while True:
            refused = re.findall(r"WARN  halvane_http\] refused a request from a web page: (.*)", f.log())
            if all(refused.count(what) >= n for what, n in wanted.items()):
                return
            if time.monotonic() > deadline:
                self.fail(f"refusals {wanted} not all in {refused}\n{browser.console()}\n{f.log()[-5000:]}")
            time.sleep(0.2)

    def test_pages_in_a_browser_cannot_drive_tandrel(self):
        with TunnelFixture(TANDREL) as f:
            f.start_gateway("--username", "alice", "--password", "secret")
            pages = PageServer(f)
            pages.wait_for("READY")

            # The re-binding page is loaded while its name still leads to the page server on the
            # API's port; then that server goes and tandrel takes the port, as after a re-binding.
            # The page's connect comes while tandrel is idle, where it would start a run.
            rebinding = Browser(f, f"http://{REBOUND}:{API_PORT}/rebind.html")
            try:
                pages.wait_for("SERVED /rebind.html")
                pages.command("release")
                pages.wait_for("RELEASED")
                f.start_tandrel()
                # GET /status names the re-bound host; the POST also carries the page's origin.
                self.wait_for_refusals(f, rebinding, {f'Host "{REBOUND}:{API_PORT}"': 1,
                                                      f'Origin "http://{REBOUND}:{API_PORT}"': 1})
            finally:
                rebinding.stop()
            idle = f.status()
            self.assertEqual((idle["state"], idle["engine_state"]), ("disconnected", "NotRunning"))

            # The cross-site page's requests come while a tunnel runs, which a disconnect would end.
            f.connect()
            running = f.wait_for_state("Running")
            cross_site = Browser(f, f"http://127.0.0.1:{PAGES_PORT}/cross.html")
            try:
                # The no-cors POST, the form POST, and the JSON POST's preflight, whose refusal keeps
                # the POST itself from being sent.
                self.wait_for_refusals(f, cross_site, {f'Origin "http://127.0.0.1:{PAGES_PORT}"': 3})
            finally:
                cross_site.stop()

            log = f.log()
            details = f"{cross_site.console()}\n{log[-5000:]}"

            # Nothing reached a handler: one connect (the test's own), no disconnect, the same run.
            self.assertEqual(log.count("Connect request:"), 1, details)
            self.assertNotIn("Disconnect request", log, details)
            status = f.status()
            self.assertEqual((status["state"], status["engine_state"]), ("connected", "Running"))
            self.assertGreaterEqual(status["uptime_secs"], running["uptime_secs"])
            record = f.record()
            self.assertEqual((record["counters"]["logins"], record["counters"]["tunnels"]), (1, 1))
            self.assertEqual(f.api("POST", "/disconnect")["status"], "disconnected")


if __name__ == "__main__":
    TANDREL = sys.argv.pop(1)
    unittest.main()
