#!/usr/bin/env python3
"""The main screen end to end (needs root): the real app.so, driven offscreen by
ui_main_screen_harness in the client namespace, starts without credentials, signs in on the
sign-in screen against the fake web API and connects through the real tandrel to the fake gateway
in the gateway namespace with that account; a ping crosses the tunnel, the status poll follows the
engine, the power button disconnects again, and the fake web API receives the connect reports.

    test_main_screen.py --tandrel PATH --harness PATH --keyring-runner PATH --web-base-url URL

The harness runs the fake web API on the client namespace's loopback under the web base URL's host
name; that name is mapped to 127.0.0.1 in a mount namespace of the harness's own, so no file of
the machine changes.
"""

import argparse
import os
import subprocess
import sys
import time
import unittest
from urllib.parse import urlsplit

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tunnel_fixture import GATEWAY_TUN_ADDRESS, TunnelFixture  # noqa: E402

OPTIONS = None
# The one account of the fake web API (tests/peers/fake_web_api.py); the gateway takes it too.
USERNAME, PASSWORD = "user@example.com", "correct horse"

# Runs its arguments with the web host name resolving to the namespace's loopback, in a mount
# namespace of its own.
WITH_HOSTS = ('mount --bind "$HOSTS_FILE" /etc/hosts && exec "$@"')


class MainScreenTest(unittest.TestCase):
    def test_power_button_connects_carries_packets_and_disconnects(self):
        with TunnelFixture(OPTIONS.tandrel) as f:
            f.start_gateway("--username", USERNAME, "--password", PASSWORD)
            f.start_tandrel()

            hosts = os.path.join(f.dir, "hosts")
            with open(hosts, "w") as out:
                out.write(f"127.0.0.1 localhost {urlsplit(OPTIONS.web_base_url).hostname}\n")
            env = dict(os.environ, HOSTS_FILE=hosts, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0",
                       HALVANE_E2E_GATEWAY=f.gateway_text, HALVANE_E2E_USERNAME=USERNAME,
                       HALVANE_E2E_PASSWORD=PASSWORD, HALVANE_E2E_PING=GATEWAY_TUN_ADDRESS)
            log_path = os.path.join(f.dir, "harness.log")
            with open(log_path, "w") as log:
                harness = f.net.client.popen(
                    ["unshare", "--mount", "--propagation", "private", "sh", "-c", WITH_HOSTS, "sh",
                     OPTIONS.keyring_runner, OPTIONS.harness],
                    env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True)
                try:
                    output = self.drive(f, harness)
                finally:
                    if harness.poll() is None:
                        harness.kill()
                        harness.wait()
            with open(log_path) as log:
                details = output + log.read()[-20000:] + "\n" + f.log()[-5000:]
            self.assertEqual(harness.returncode, 0, details)
            self.assertIn("[  PASSED  ] 1 test", output)
            record = f.record()
            self.assertEqual(record["counters"]["tunnels"], 2, details)
            self.assertEqual(record["violations"], [], details)
            status = f.status()
            self.assertEqual((status["state"], status["engine_state"]), ("disconnected", "NotRunning"))

    def drive(self, f, harness) -> str:
        """Ends the harness's second tunnel from the gateway when it asks; returns its output."""
        output = []
        deadline = time.monotonic() + 150
        for line in harness.stdout:
            output.append(line)
            if line.strip() == "WAITING FOR GATEWAY DISCONNECT":
                # The screen shows "Connected" on tandrel's answer, before the tunnel is up.
                f.wait_for_state("Running")
                answer = f.gateway_command("disconnect")
                self.assertTrue(answer.startswith("OK"), answer)
                harness.stdin.write("gateway disconnected\n")
                harness.stdin.flush()
            if time.monotonic() > deadline:
                break
        harness.wait(30)
        return "".join(output)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tandrel", required=True)
    parser.add_argument("--harness", required=True)
    parser.add_argument("--keyring-runner", required=True)
    parser.add_argument("--web-base-url", required=True)
    OPTIONS = parser.parse_args()
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(MainScreenTest))
    return 0 if result.wasSuccessful() and not result.skipped else 1


if __name__ == "__main__":
    sys.exit(main())
