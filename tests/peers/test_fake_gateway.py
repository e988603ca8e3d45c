#!/usr/bin/env python3
"""Self-tests of the fake gateway over TLS on loopback, driven by gateway_client.py."""

import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from gateway_client import (GatewayClient, credential_body, icmp_echo_request,  # noqa: E402
                            init_body)
from test_ca import CertificateAuthority  # noqa: E402

SERVER_NAME = "gw.test"
MAIN_MARKER = b'<auth id="main">'
REQUEST_MARKER = b'<config-auth client="vpn" type="auth-request">'
SUCCESS_MARKER = b'<auth id="success">'
PACKET = icmp_echo_request("198.51.100.2", "198.51.100.1", 7, 1)


def setUpModule():
    global WORKDIR, CA, LEAF, STRANGER_CA
    WORKDIR = tempfile.TemporaryDirectory(prefix="fake-gateway-test-")
    CA = CertificateAuthority(os.path.join(WORKDIR.name, "ca"))
    LEAF = CA.issue("gateway", dns=[SERVER_NAME], ips=["127.0.0.1"])
    STRANGER_CA = CertificateAuthority(os.path.join(WORKDIR.name, "stranger"))


def tearDownModule():
    WORKDIR.cleanup()


class RunningGateway:
    """fake_gateway.py as a child process with a pipe for commands."""

    def __init__(self, *flags: str):
        self.directory = tempfile.mkdtemp(dir=WORKDIR.name)
        self.record_path = os.path.join(self.directory, "record.json")
        self._stderr = open(os.path.join(self.directory, "stderr.txt"), "w")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "fake_gateway.py"), "--cert", LEAF.cert,
             "--key", LEAF.key, "--record", self.record_path, *flags],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._stderr, text=True)
        ready = self.process.stdout.readline().split()
        if ready[:1] != ["READY"]:
            self.stop()
            raise RuntimeError(f"gateway did not start: {self.stderr()}")
        self.port = int(ready[1])

    def stderr(self) -> str:
        with open(os.path.join(self.directory, "stderr.txt")) as f:
            return f.read()

    def command(self, line: str) -> str:
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def record(self) -> dict:
        with open(self.record_path) as f:
            return json.load(f)

    def wait_for(self, condition, timeout: float = 5.0) -> dict:
        deadline = time.monotonic() + timeout
        while True:
            record = self.record()
            try:
                if condition(record):
                    return record
            except (LookupError, TypeError):
                pass  # the part the condition looks at is not recorded yet
            if time.monotonic() > deadline:
                raise AssertionError(f"record never met the condition: {json.dumps(record)}")
            time.sleep(0.02)

    def client(self, cafile: str = None, server_name: str = SERVER_NAME) -> GatewayClient:
        return GatewayClient(self.port, cafile or CA.cert, server_name)

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)
        self.process.stdin.close()
        self.process.stdout.close()
        self._stderr.close()


class GatewayTestCase(unittest.TestCase):
    def start(self, *flags: str) -> RunningGateway:
        gateway = RunningGateway(*flags)
        self.addCleanup(gateway.stop)
        return gateway

    def open_tunnel(self, gateway: RunningGateway, client: GatewayClient = None) -> GatewayClient:
        client = client or gateway.client()
        self.addCleanup(client.close)
        self.assertIn(SUCCESS_MARKER, client.login("tester", "secret").body)
        self.assertEqual(client.connect_tunnel().status, 200)
        return client


class WholeSession(GatewayTestCase):
    def test_login_tunnel_dpd_keepalive_and_data_leave_a_clean_record(self):
        gateway = self.start("--username", "a&b<c>", "--password", "p<w&d\"'")
        with gateway.client() as client:
            steps = [("/", init_body()), ("/auth", credential_body("username", "a&b<c>"))]
            for path, body in steps:
                answer = client.request("POST", path, body)
                self.assertEqual(answer.status, 200)
                self.assertIn(MAIN_MARKER, answer.body)
                self.assertIn(REQUEST_MARKER, answer.body)
            done = client.request("POST", "/auth", credential_body("password", "p<w&d\"'"))
            self.assertIn(SUCCESS_MARKER, done.body)
            self.assertIn("webvpnc", client.cookies)

            tunnel = client.connect_tunnel()
            self.assertEqual(tunnel.status, 200)
            self.assertEqual(tunnel.values("X-CSTP-Address"), ["198.51.100.2"])
            self.assertEqual(tunnel.values("X-CSTP-Netmask"), ["255.255.255.0"])
            self.assertEqual(tunnel.values("X-CSTP-DNS"), ["198.51.100.53"])
            self.assertIsNone(tunnel.body)

            self.assertEqual(gateway.command("dpd 0a0b0c0d"), "OK dpd 0a0b0c0d")
            self.assertEqual(client.read_raw(12), bytes.fromhex("53544601000403000a0b0c0d"))
            client.send_frame(4, bytes.fromhex("0a0b0c0d"))
            self.assertEqual(gateway.command("keepalive"), "OK keepalive")
            self.assertEqual(client.read_raw(8), bytes.fromhex("5354460100000700"))
            client.send_frame(7)
            packet = icmp_echo_request("198.51.100.2", "198.51.100.1", 7, 1)
            client.send_frame(0, packet)

            record = gateway.wait_for(
                lambda r: r["connections"][0]["tunnel"]["data_in"]["frames"] == 1)
        record = gateway.wait_for(lambda r: r["connections"][0]["closed_at"] is not None)

        self.assertEqual(record["violations"], [])
        self.assertEqual(record["counters"], {
            "tcp_connections": 1, "tls_handshakes": 1, "tls_failures": 0, "login_starts": 1,
            "logins": 1, "failed_logins": 0, "tunnel_requests": 1, "tunnels": 1, "drops": 0})
        connection = record["connections"][0]
        self.assertEqual(connection["sni"], SERVER_NAME)
        self.assertEqual((connection["username"], connection["password"]), ("a&b<c>", "p<w&d\"'"))
        self.assertEqual([(r["method"], r["path"], r["answer"]) for r in connection["requests"]],
                         [("POST", "/", 200), ("POST", "/auth", 200), ("POST", "/auth", 200),
                          ("CONNECT", "/CSCOSSLC/tunnel", 200)])
        connect = connection["requests"][3]
        self.assertEqual(set(connect["cookies"]), {"webvpncontext", "webvpnc"})
        tunnel_record = connection["tunnel"]
        self.assertEqual(tunnel_record["dpd"][0]["answer"], "0a0b0c0d")
        self.assertEqual(tunnel_record["keepalive"], {"sent": 1, "answered": 1})
        self.assertEqual(tunnel_record["data_samples"], [packet.hex()])
        self.assertEqual(tunnel_record["frames_in"], {"0": 1, "4": 1, "7": 1})
        self.assertEqual(tunnel_record["records_in"], 3)
        self.assertEqual(tunnel_record["end"], "client closed the connection")


class Sessions(GatewayTestCase):
    def test_tunnel_without_session_cookie_is_refused(self):
        gateway = self.start()
        with gateway.client() as client:
            self.assertEqual(client.connect_tunnel().status, 401)
        record = gateway.wait_for(lambda r: r["counters"]["tunnel_requests"] == 1)
        self.assertEqual(record["counters"]["tunnels"], 0)

    def test_401_takes_the_session_back_and_a_new_login_gets_a_new_one(self):
        gateway = self.start()
        with gateway.client() as first:
            first.login("tester", "secret")
            self.assertEqual(gateway.command("next-tunnel-status 401"), "OK next-tunnel-status 401")
            self.assertEqual(first.connect_tunnel().status, 401)
            held = dict(first.cookies)
        with gateway.client() as stale:
            stale.cookies = held
            self.assertEqual(stale.connect_tunnel().status, 401)
        fresh = self.open_tunnel(gateway)
        self.assertNotEqual(fresh.cookies["webvpnc"], held["webvpnc"])
        record = gateway.wait_for(lambda r: r["counters"]["tunnels"] == 1)
        self.assertEqual([v["what"] for v in record["violations"]],
                         ["webvpnc sent again after a 401 answer took it back"])

    def test_sessions_file_outlives_a_killed_gateway(self):
        sessions = os.path.join(tempfile.mkdtemp(dir=WORKDIR.name), "sessions")
        first = self.start("--sessions", sessions)
        with first.client() as client:
            client.login("tester", "secret")
            held = dict(client.cookies)
        first.process.kill()
        first.process.wait()
        second = self.start("--sessions", sessions)
        with second.client() as client:
            client.cookies = held
            self.assertEqual(client.connect_tunnel().status, 200)
        record = second.wait_for(lambda r: r["counters"]["tunnels"] == 1)
        self.assertEqual(record["counters"]["logins"], 0)
        self.assertEqual(record["violations"], [])

    def test_tunnel_status_applies_to_the_chosen_requests_only(self):
        gateway = self.start("--tunnel-status", "503", "--tunnel-status-on", "2")
        statuses = []
        for _ in range(3):
            with gateway.client() as client:
                client.login("tester", "secret")
                statuses.append(client.connect_tunnel().status)
        self.assertEqual(statuses, [200, 503, 200])

    def test_wrong_password_gets_the_failure_answer(self):
        gateway = self.start("--password", "right")
        with gateway.client() as client:
            answer = client.login("tester", "wrong")
            self.assertEqual(answer.status, 200)
            self.assertNotIn(SUCCESS_MARKER, answer.body)
            self.assertNotIn("webvpnc", client.cookies)
        record = gateway.wait_for(lambda r: r["counters"]["failed_logins"] == 1)
        self.assertEqual(record["counters"]["logins"], 0)


class ClientFaults(GatewayTestCase):
    """Departures from what the client must send end up in "violations"."""

    def test_http_faults(self):
        init = init_body()
        cases = {
            "extra header": lambda c: c.send_bytes(
                c.request_bytes("POST", "/", init).replace(
                    b"Connection: keep-alive\r\n", b"Connection: keep-alive\r\nUser-Agent: x\r\n")),
            "cookie line without final ';'": lambda c: c.send_bytes(
                c.request_bytes("CONNECT", "/CSCOSSLC/tunnel").replace(
                    b"Connection: keep-alive\r\n", b"Connection: keep-alive\r\nCookie: a=b\r\n")),
            "unescaped '&'": lambda c: c.send_bytes(c.request_bytes(
                "POST", "/auth", credential_body(
                    "username", "x").replace(b"x", b"a&b"))),
            "init body changed": lambda c: c.send_bytes(
                c.request_bytes("POST", "/", init.replace(b"v0.1", b"v0.2"))),
            "cookie we set left out": lambda c: (
                c.request("POST", "/", init), c.cookies.clear(),
                c.send_bytes(c.request_bytes("POST", "/auth", credential_body("username", "u")))),
            "unknown path": lambda c: c.send_bytes(c.request_bytes("POST", "/other", b"")),
            "wrong Host": lambda c: c.send_bytes(c.request_bytes("POST", "/", init).replace(
                b"Host: gw.test:", b"Host: other.test:")),
        }
        for name, send in cases.items():
            with self.subTest(name):
                gateway = self.start()
                with gateway.client() as client:
                    send(client)
                    client.read_answer()
                record = gateway.wait_for(lambda r: r["connections"][0]["closed_at"] is not None)
                self.assertEqual(len(record["violations"]), 1, record["violations"])

    def test_frame_faults(self):
        cases = {
            "data frame that is not one IP packet": lambda c: c.send_frame(0, b"\x45\x00\x00"),
            "DPD-RESP without request": lambda c: c.send_frame(4, b"\x01"),
            "keep-alive without ours": lambda c: c.send_frame(7),
            "frame type a client never sends": lambda c: c.send_frame(3, b"\x01"),
        }
        for name, send in cases.items():
            with self.subTest(name):
                gateway = self.start()
                client = self.open_tunnel(gateway)
                send(client)
                gateway.wait_for(lambda r: len(r["violations"]) == 1)


class Records(GatewayTestCase):
    """The client's side of a tunnel is taken one TLS record at a time, one whole frame each."""

    def test_many_records_arriving_together_are_each_one_frame(self):
        gateway = self.start()
        client = self.open_tunnel(gateway)
        packets = [icmp_echo_request("198.51.100.2", "198.51.100.1", 7, n)
                   + bytes(n % 3 * 700) for n in range(300)]
        packets = [p[:2] + len(p).to_bytes(2, "big") + p[4:] for p in packets]
        client.send_records([client.frame(0, p) for p in packets])
        record = gateway.wait_for(
            lambda r: r["connections"][0]["tunnel"]["data_in"]["frames"] == len(packets))
        tunnel = record["connections"][0]["tunnel"]
        self.assertEqual(tunnel["records_in"], len(packets))
        self.assertIsNone(tunnel["end"])
        self.assertEqual(record["violations"], [])

    def test_a_record_that_is_not_one_whole_frame_ends_the_tunnel(self):
        data = GatewayClient.frame(0, PACKET)
        cases = {
            "bytes outside frames": [b"xyz", data],
            "two frames in one record": [data + data],
            "a frame over two records": [data[:20], data[20:]],
            "a frame and the head of the next": [data + data[:8], data[8:]],
        }
        for name, records in cases.items():
            with self.subTest(name):
                gateway = self.start()
                client = self.open_tunnel(gateway)
                client.send_records(records)
                # The gateway answers with its TLS close, as real ones do.
                with self.assertRaises(ConnectionError):
                    client.read_frame()
                record = gateway.wait_for(lambda r: r["connections"][0]["tunnel"]["end"])
                tunnel = record["connections"][0]["tunnel"]
                self.assertTrue(tunnel["end"].startswith("protocol error: record 1 of "), tunnel["end"])
                self.assertEqual(tunnel["data_in"]["frames"], 0)
                self.assertEqual([v["what"] for v in record["violations"]],
                                 ["tunnel 1: " + tunnel["end"]])
                self.assertIn("protocol error", gateway.stderr())


class Switches(GatewayTestCase):
    def test_spoiled_login_answers(self):
        # (flag, step whose answer is spoiled, check on that answer)
        both_markers = lambda a: MAIN_MARKER in a.body and REQUEST_MARKER in a.body  # noqa: E731
        cases = [
            ("init=no-main-marker", 0, lambda a: MAIN_MARKER not in a.body
             and REQUEST_MARKER in a.body),
            ("init=no-request-marker", 0, lambda a: MAIN_MARKER in a.body
             and REQUEST_MARKER not in a.body),
            ("init=upper-case-markers", 0, lambda a: MAIN_MARKER.upper() in a.body
             and not both_markers(a)),
            ("init=no-body", 0, lambda a: a.status == 200 and a.body is None),
            ("init=status-500", 0, lambda a: a.status == 500 and both_markers(a)),
            ("username=no-main-marker", 1, lambda a: MAIN_MARKER not in a.body),
            ("password=fail", 2, lambda a: a.status == 200 and SUCCESS_MARKER not in a.body),
            ("password=no-body", 2, lambda a: a.status == 200 and a.body is None),
        ]
        steps = [("/", init_body()), ("/auth", credential_body("username", "u")),
                 ("/auth", credential_body("password", "p"))]
        for flag, spoiled, check in cases:
            with self.subTest(flag):
                gateway = self.start("--login-answer", flag)
                with gateway.client() as client:
                    answers = [client.request("POST", path, body) for path, body in steps]
                self.assertTrue(check(answers[spoiled]))
                for index, answer in enumerate(answers[:2]):
                    if index != spoiled:
                        self.assertTrue(both_markers(answer))

    def test_close_instead_of_answer(self):
        gateway = self.start("--login-answer", "username=close")
        with gateway.client() as client:
            client.request("POST", "/", init_body())
            with self.assertRaises(ConnectionError):
                client.request("POST", "/auth",
                               credential_body("username", "u"))

    def test_endless_answers_go_on_until_the_client_goes_away(self):
        # (step, shape, what follows the header lines, filler byte)
        cases = [("init", "header-line", b"X-Filler: ", b"h"),
                 ("password", "huge-length", b"Content-Length: 18446744073709551615\r\n\r\n", b"b"),
                 ("tunnel", "huge-chunk",
                  b"Transfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", b"c")]
        taken_size = 256 * 1024
        for step, shape, start, filler in cases:
            with self.subTest(step):
                gateway = self.start("--endless-answer", f"{step}={shape}")
                with gateway.client() as client:
                    if step == "tunnel":
                        self.assertIn(SUCCESS_MARKER, client.login("tester", "secret").body)
                        client.send_bytes(client.request_bytes("CONNECT", "/CSCOSSLC/tunnel"))
                    else:
                        if step == "password":
                            client.request("POST", "/", init_body())
                            client.request("POST", "/auth", credential_body("username", "u"))
                        client.send_bytes(client.request_bytes(
                            "POST", "/" if step == "init" else "/auth",
                            init_body() if step == "init" else credential_body("password", "p")))
                    taken = client.read_raw(taken_size)
                head_end = taken.index(start) + len(start)
                self.assertTrue(taken.startswith(b"HTTP/1.1 200 "))
                self.assertEqual(taken[head_end:], filler * (taken_size - head_end))
                record = gateway.wait_for(
                    lambda r: r["connections"][-1]["endless_answer"]["end"] == "client went away")
                self.assertGreaterEqual(record["connections"][-1]["endless_answer"]["sent"],
                                        taken_size - head_end - 16 * 1024)
                self.assertEqual(record["violations"], [])

    def test_answer_delay_holds_each_answer(self):
        gateway = self.start("--answer-delay", "0.3")
        with gateway.client() as client:
            began = time.monotonic()
            self.assertIn(SUCCESS_MARKER, client.login("tester", "secret").body)
            self.assertGreaterEqual(time.monotonic() - began, 0.9)

    def test_chunked_login_answers(self):
        gateway = self.start("--chunked")
        with gateway.client() as client:
            answer = client.login("tester", "secret")
            self.assertIn(("Transfer-Encoding", "chunked"), answer.headers)
            self.assertIn(SUCCESS_MARKER, answer.body)
            self.assertEqual(client.connect_tunnel().status, 200)

    def test_tunnel_answer_headers(self):
        cases = [
            ([], {"X-CSTP-Address": ["198.51.100.2"], "X-CSTP-Netmask": ["255.255.255.0"],
                  "X-CSTP-DNS": ["198.51.100.53"]}),
            (["--address-header", "lower-case"], {"X-CSTP-Address": [],
                                                  "x-cstp-address": ["198.51.100.2"]}),
            (["--address-header", "missing"], {"X-CSTP-Address": [], "x-cstp-address": []}),
            (["--netmask-header", "missing"], {"X-CSTP-Netmask": []}),
            (["--address", "not-an-ip"], {"X-CSTP-Address": ["not-an-ip"]}),
            (["--dns", "203.0.113.1", "--dns", "203.0.113.2"],
             {"X-CSTP-DNS": ["203.0.113.1", "203.0.113.2"]}),
            (["--no-dns"], {"X-CSTP-DNS": []}),
            (["--second-address", "203.0.113.9"],
             {"X-CSTP-Address": ["198.51.100.2", "203.0.113.9"]}),
        ]
        for flags, expected in cases:
            with self.subTest(flags):
                gateway = self.start(*flags)
                with gateway.client() as client:
                    client.login("tester", "secret")
                    answer = client.connect_tunnel()
                self.assertEqual(answer.status, 200)
                for name, values in expected.items():
                    self.assertEqual(answer.values(name), values, name)


class Commands(GatewayTestCase):
    def test_frames_sent_on_command(self):
        gateway = self.start()
        client = self.open_tunnel(gateway)
        cases = [
            ("disconnect", "5354460100000500"),
            ("disconnect 0102", "53544601000205000102"),
            ("terminate", "5354460100000900"),
            ("garbage 00ff53", "00ff53"),
            ("frame 200 aa", "535446010001c800aa"),
            ("data 4500", "53544601000200004500"),
        ]
        for command, expected in cases:
            with self.subTest(command):
                self.assertEqual(gateway.command(command), f"OK {command}")
                self.assertEqual(client.read_raw(len(bytes.fromhex(expected))).hex(), expected)

    def test_commands_without_a_tunnel_are_refused(self):
        gateway = self.start()
        self.assertEqual(gateway.command("dpd"), "ERR dpd: no tunnel")
        self.assertEqual(gateway.command("bogus"), "ERR unknown command bogus")
        self.assertTrue(gateway.command("drop sideways").startswith("ERR"))

    def test_drop_modes(self):
        # With ragged EOFs reported, the three modes look different to a client.
        cases = {"reset": ConnectionResetError, "close": ssl.SSLEOFError,
                 "tls-close": ConnectionError}
        for mode, error in cases.items():
            with self.subTest(mode):
                gateway = self.start()
                client = self.open_tunnel(gateway)
                self.assertEqual(gateway.command(f"drop {mode}"), f"OK drop {mode}")
                with self.assertRaises(error):
                    client.read_frame()
                record = gateway.wait_for(lambda r: r["counters"]["drops"] == 1)
                self.assertEqual(record["connections"][0]["tunnel"]["end"],
                                 f"dropped by the gateway ({mode})")

    def test_refuse_after_drop_until_listening_again(self):
        gateway = self.start("--refuse-after-drop")
        self.open_tunnel(gateway)
        gateway.command("drop")
        gateway.wait_for(lambda r: not r["listening"]["accepting"])
        with self.assertRaises(ConnectionRefusedError):
            gateway.client()
        self.assertEqual(gateway.command("start-listening"), "OK start-listening")
        self.open_tunnel(gateway)
        record = gateway.wait_for(lambda r: r["counters"]["tunnels"] == 2)
        self.assertEqual(record["counters"]["tcp_connections"], 2)

    def test_timed_commands_per_tunnel(self):
        gateway = self.start("--at", "0.05 keepalive", "--at", "2@0.1 dpd 01020304")
        first = self.open_tunnel(gateway)
        self.assertEqual(first.read_frame(), (7, b""))
        first.sock.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            first.read_frame()
        second = self.open_tunnel(gateway)
        self.assertEqual(second.read_frame(), (7, b""))
        self.assertEqual(second.read_frame(), (3, bytes.fromhex("01020304")))

    def test_drop_after_frames(self):
        gateway = self.start("--drop-after-frames", "2")
        client = self.open_tunnel(gateway)
        packet = icmp_echo_request("198.51.100.2", "198.51.100.1", 1, 1)
        client.send_frame(0, packet)
        gateway.wait_for(lambda r: r["connections"][0]["tunnel"]["data_in"]["frames"] == 1)
        self.assertTrue(gateway.record()["listening"]["accepting"])
        client.send_frame(0, packet)
        with self.assertRaises(ConnectionResetError):
            client.read_frame()
        record = gateway.wait_for(lambda r: r["counters"]["drops"] == 1)
        self.assertEqual(record["connections"][0]["tunnel"]["data_in"]["frames"], 2)


class Tls(GatewayTestCase):
    def test_handshakes_and_failures_are_counted(self):
        gateway = self.start()
        for name, cafile, server_name in (("untrusted CA", STRANGER_CA.cert, SERVER_NAME),
                                          ("wrong host name", CA.cert, "other.test")):
            with self.subTest(name):
                with self.assertRaises(ssl.SSLCertVerificationError):
                    gateway.client(cafile, server_name)
        with gateway.client(server_name="127.0.0.1"):
            pass
        record = gateway.wait_for(lambda r: r["counters"]["tls_handshakes"] == 1
                                  and r["counters"]["tls_failures"] == 2)
        self.assertEqual(record["counters"]["tcp_connections"], 3)
        self.assertEqual([c["sni"] for c in record["connections"] if c["tls"] == "ok"], [None])


if __name__ == "__main__":
    unittest.main()
