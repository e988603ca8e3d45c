#!/usr/bin/env python3
"""The fake gateway's TUN device carries real packets (needs root; runs in test namespaces).

The gateway runs in the gateway namespace with its TUN device; a client in the client namespace
logs in over the veth pair and sends an ICMP echo request to the gateway's tunnel-side address
as a data frame. The gateway's kernel must answer it, and the answer must come back as a data
frame.
"""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from netns import GATEWAY_ADDRESS, NamespacePair  # noqa: E402
from test_ca import CertificateAuthority  # noqa: E402

TUNNEL_GATEWAY_ADDRESS = "198.51.100.1"
TUNNEL_CLIENT_ADDRESS = "198.51.100.2"


class TunThroughTheTunnel(unittest.TestCase):
    def test_ping_to_the_tunnel_side_address_is_answered_through_the_tun_device(self):
        with tempfile.TemporaryDirectory(prefix="fake-gateway-tun-") as directory, \
                NamespacePair() as net:
            ca = CertificateAuthority(directory)
            leaf = ca.issue("gateway", dns=["gw.test"], ips=[GATEWAY_ADDRESS])
            record_path = os.path.join(directory, "record.json")
            with open(os.path.join(directory, "gateway.err"), "w") as errors:
                gateway = net.gateway.popen(
                    [sys.executable, os.path.join(HERE, "fake_gateway.py"), "--cert", leaf.cert,
                     "--key", leaf.key, "--listen", GATEWAY_ADDRESS, "--record", record_path,
                     "--tun", "gwtun0", "--tun-address", f"{TUNNEL_GATEWAY_ADDRESS}/24",
                     "--address", TUNNEL_CLIENT_ADDRESS],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors, text=True)
            ready = gateway.stdout.readline().split()
            self.assertEqual(ready[:1], ["READY"], "gateway did not start")

            ping = net.client.run(
                [sys.executable, os.path.join(HERE, "gateway_client.py"), "--port", ready[1],
                 "--ca", ca.cert, "--host", GATEWAY_ADDRESS, "--server-name", "gw.test", "ping",
                 "--source", TUNNEL_CLIENT_ADDRESS, "--target", TUNNEL_GATEWAY_ADDRESS],
                capture_output=True, text=True, timeout=20)
            self.assertEqual(ping.returncode, 0, ping.stderr)
            self.assertEqual(json.loads(ping.stdout)["reply_from"], TUNNEL_GATEWAY_ADDRESS)

            record = self._wait_for_closed_connection(record_path)
            self.assertEqual(record["violations"], [])
            self.assertGreaterEqual(record["tun"]["packets_out"], 1)
            self.assertGreaterEqual(record["tun"]["packets_in"], 1)
            self.assertGreaterEqual(record["connections"][0]["tunnel"]["data_out"]["frames"], 1)
            gateway.stdout.close()

    @staticmethod
    def _wait_for_closed_connection(record_path: str) -> dict:
        deadline = time.monotonic() + 5
        while True:
            with open(record_path) as f:
                record = json.load(f)
            if record["connections"] and record["connections"][0]["closed_at"] is not None:
                return record
            if time.monotonic() > deadline:
                raise AssertionError(f"the connection never ended: {json.dumps(record)}")
            time.sleep(0.02)


if __name__ == "__main__":
    unittest.main()
