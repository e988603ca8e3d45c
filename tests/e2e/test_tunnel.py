#!/usr/bin/env python3
"""tandrel end to end (needs root): a real tunnel through the fake gateway across two network
namespaces, driven through the loopback API only.

    test_tunnel.py <path of tandrel>
"""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tunnel_fixture import TunnelFixture  # noqa: E402  (puts the peers on the path)
from netns import GATEWAY_ADDRESS  # noqa: E402
from test_ca import CertificateAuthority  # noqa: E402

TANDREL = None


class TunnelTest(unittest.TestCase):
    def test_connect_carry_packets_and_disconnect(self):
        with TunnelFixture(TANDREL) as f:
            f.start_gateway("--username", "alice", "--password", "s&<cret")
            f.start_tandrel()
            self.assertEqual(f.connect(password="s&<cret")["status"], "connecting")
            running = f.wait_for_state("Running")
            self.assertEqual(running["state"], "connected")
            self.assertIn(GATEWAY_ADDRESS, f.host_routes())

            ping = f.ping_through_tunnel()
            self.assertEqual(ping.returncode, 0, ping.stdout + ping.stderr)
            status = f.status()
            self.assertGreater(status["bytes_in"], 0)
            self.assertGreater(status["bytes_out"], 0)

            self.assertEqual(f.api("POST", "/disconnect")["status"], "disconnected")
            status = f.status()
            self.assertEqual((status["state"], status["engine_state"]), ("disconnected", "NotRunning"))
            self.assertEqual(f.host_routes(), "")

            record = f.record()
            self.assertEqual(record["violations"], [])
            self.assertEqual(record["counters"]["logins"], 1)
            self.assertIn("[engine] tun device created: Halvane", f.log())

    def test_sustained_upload_and_download_keep_the_tunnel_running(self):
        # The gateway takes every TLS record of the tunnel as exactly one whole frame and ends the
        # tunnel on any other, as real gateways do; bulk traffic makes the client send in batches.
        size = 50 * 1024 * 1024
        with TunnelFixture(TANDREL) as f:
            f.start_gateway()
            f.start_tandrel()
            f.connect()
            f.wait_for_state("Running")
            # The counters show that the bytes went through the tunnel: without it the gateway's
            # tunnel address would still be reached, over the namespaces' own link.
            for direction, download, counter in (("upload", False, "bytes_in"), ("download", True, "bytes_out")):
                with self.subTest(direction):
                    before = f.status()[counter]
                    self.assertGreaterEqual(f.transfer_through_tunnel(size, download), size)
                    status = f.status()
                    self.assertEqual(status["engine_state"], "Running")
                    self.assertGreaterEqual(status[counter] - before, size)
            record = f.record()
            tunnel = record["connections"][-1]["tunnel"]
            self.assertIsNone(tunnel["end"])
            self.assertEqual(record["violations"], [])
            self.assertEqual(tunnel["records_in"], sum(tunnel["frames_in"].values()))
            self.assertGreaterEqual(tunnel["data_in"]["bytes"], size)
            self.assertEqual(f.api("POST", "/disconnect")["status"], "disconnected")

    def test_each_failure_ends_the_run_in_its_state(self):
        cases = [
            ("untrusted certificate", "ConnectingTLSFailed", [], "untrusted"),
            ("wrong host name", "ConnectingTLSFailed", [], "wrong-name"),
            ("refused password", "AuthFailed", ["--password", "other"], None),
            ("missing login marker", "AuthFailed", ["--login-answer", "init=no-main-marker"], None),
            ("tunnel refused", "ConnectTunnelFailed", ["--tunnel-status", "403"], None),
            ("lower-case address header", "CreateTunFailed", ["--address-header", "lower-case"], None),
            ("address not an IP", "CreateTunFailed", ["--address", "not-an-ip"], None),
        ]
        with TunnelFixture(TANDREL) as f:
            other_ca = CertificateAuthority(os.path.join(f.dir, "other-ca"))
            leaves = {"untrusted": other_ca.issue("gateway", ips=[GATEWAY_ADDRESS]),
                      "wrong-name": f.ca.issue("elsewhere", ips=["203.0.113.9"], dns=["elsewhere.test"])}
            f.start_tandrel()
            for name, state, options, leaf in cases:
                with self.subTest(name):
                    f.start_gateway(*options, leaf=leaves.get(leaf))
                    self.assertTrue(f.connect()["ok"])
                    status = f.wait_for_run_end()
                    self.assertEqual(status["engine_state"], state)
                    self.assertIsNone(status["uptime_secs"])
                    self.assertEqual(f.host_routes(), "")
            self.assertIn("password result:", f.stdout())

    def test_reconnect_skips_login_while_the_session_cookie_is_held(self):
        with TunnelFixture(TANDREL) as f:
            # The first tunnel is dropped; the second CONNECT (no new login) is refused 401, which
            # empties the jar, so the third attempt logs in again and comes up.
            f.start_gateway("--at", "1@1 drop", "--tunnel-status", "401", "--tunnel-status-on", "2")
            f.start_tandrel()
            f.connect()
            f.wait_for_state("Running")
            f.wait_for(lambda s: f.record()["counters"]["tunnels"] == 2 and s["engine_state"] == "Running",
                       timeout=40, what="the tunnel to come up again")
            counters = f.record()["counters"]
            self.assertEqual(counters["tunnel_requests"], 3)
            self.assertEqual(counters["logins"], 2)
            self.assertEqual(f.record()["violations"], [])
            log = f.log()
            self.assertIn("reconnecting 1", log)
            self.assertIn("Connect Tunnel Status = 401", log)
            self.assertIn("reconnecting 2", log)
            # The dropped tunnel's read error is a line of its own on standard error, beside the records.
            self.assertIn("\nerror reading tls: Connection reset by peer\n", log)
            f.api("POST", "/disconnect")

    def test_gateway_killed_mid_tunnel_is_reconnected_with_the_held_cookie(self):
        with TunnelFixture(TANDREL) as f:
            # The sessions file stands for the part of a gateway that outlives its process for one
            # session: the gateway started again still honours the cookie it handed out.
            sessions = os.path.join(f.dir, "sessions")
            f.start_gateway("--sessions", sessions)
            f.start_tandrel()
            f.connect()
            f.wait_for_state("Running")
            f.gateway.kill()
            f.gateway.wait(5)
            f.start_gateway("--sessions", sessions)
            f.wait_for(lambda s: s["engine_state"] == "Running" and f.record()["counters"]["tunnels"] == 1,
                       timeout=40, what="the tunnel to come up again")
            record = f.record()
            self.assertEqual(record["counters"]["logins"], 0)
            self.assertIn("webvpnc", record["connections"][-1]["requests"][0]["cookies"])
            self.assertEqual(record["violations"], [])
            ping = f.ping_through_tunnel()
            self.assertEqual(ping.returncode, 0, ping.stdout + ping.stderr)
            log = f.log()
            self.assertIn("error reading tls: ", log)
            self.assertIn("run tunnel failed", log)
            self.assertIn("reconnecting 1", log)
            self.assertNotIn("reading tls returned 0", f.stdout())
            self.assertEqual(f.api("POST", "/disconnect")["status"], "disconnected")

    def test_dead_peer_request_is_answered_and_disconnect_frame_ends_cleanly(self):
        with TunnelFixture(TANDREL) as f:
            f.start_gateway("--at", "1@0.5 dpd 0a0b0c0d", "--at", "1@1.5 disconnect")
            f.start_tandrel()
            f.connect()
            status = f.wait_for_run_end()
            self.assertEqual(status["engine_state"], "NotRunning")
            dpd = f.record()["connections"][-1]["tunnel"]["dpd"]
            self.assertEqual([(d["request"], d["answer"]) for d in dpd], [("0a0b0c0d", "0a0b0c0d")])
            # The engine's console lines reach tandrel's standard output as they are, and nothing else does.
            self.assertEqual(f.stdout(), "sending DPD-RESP, payload_size=4\n")
            self.assertIn("Tunnel shutdown", f.log())
            self.assertEqual(f.host_routes(), "")


if __name__ == "__main__":
    TANDREL = sys.argv.pop(1)
    unittest.main()
