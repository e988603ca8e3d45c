"""A client namespace running the real tandrel and a gateway namespace running the fake gateway.

    with TunnelFixture(tandrel_path) as f:
        f.start_gateway("--username", "alice", "--password", "secret")
        f.start_tandrel()
        f.api("POST", "/connect", {"gateway": f.gateway_text, "username": "alice", "password": "secret"})
        f.wait_for_state("Running")

The loopback API of tandrel lives in the client namespace, so every request goes through curl
started there.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(os.path.dirname(HERE), "peers")
sys.path.insert(0, PEERS)

from netns import GATEWAY_ADDRESS, NamespacePair  # noqa: E402
from test_ca import CertificateAuthority  # noqa: E402

GATEWAY_PORT = 4443
GATEWAY_TUN_ADDRESS = "198.51.100.1"
CLIENT_TUNNEL_ADDRESS = "198.51.100.2"


class TunnelFixture:
    def __init__(self, tandrel_path: str):
        self.tandrel_path = tandrel_path
        self.gateway_text = f"{GATEWAY_ADDRESS}:{GATEWAY_PORT}"
        self._tmp = tempfile.TemporaryDirectory(prefix="halvane-e2e-")
        self.dir = self._tmp.name
        self.ca = CertificateAuthority(os.path.join(self.dir, "ca"))
        self.leaf = self.ca.issue("gateway", ips=[GATEWAY_ADDRESS])
        self.record_path = os.path.join(self.dir, "record.json")
        self.tandrel_log = os.path.join(self.dir, "tandrel.log")
        self.net = NamespacePair()
        self.gateway = None
        self.tandrel = None
        self._files = []

    def __enter__(self):
        self.net.__enter__()
        return self

    def __exit__(self, *exc):
        try:
            self.net.__exit__(*exc)
            if self.gateway:
                self.gateway.stdin.close()
                self.gateway.stdout.close()
        finally:
            for f in self._files:
                f.close()
            self._tmp.cleanup()

    def output_file(self, name: str):
        """A file for a process's output in the fixture's folder, closed with the fixture."""
        f = open(os.path.join(self.dir, name), "w")
        self._files.append(f)
        return f

    # --- the gateway ---------------------------------------------------------------------------

    def start_gateway(self, *options, leaf=None):
        """Starts the fake gateway with its own TUN device; returns once it listens."""
        self.stop_gateway()
        leaf = leaf or self.leaf
        if os.path.exists(self.record_path):
            os.unlink(self.record_path)
        self.gateway = self.net.gateway.popen(
            ["python3", os.path.join(PEERS, "fake_gateway.py"), "--cert", leaf.cert, "--key", leaf.key,
             "--listen", GATEWAY_ADDRESS, "--port", str(GATEWAY_PORT), "--record", self.record_path,
             "--tun", "hv-gw", "--tun-address", f"{GATEWAY_TUN_ADDRESS}/24", *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.output_file("gateway.err"),
            text=True)
        line = self.gateway.stdout.readline()
        if not line.startswith("READY"):
            raise RuntimeError(f"gateway did not start: {line!r}")

    def stop_gateway(self):
        if self.gateway:
            if self.gateway.poll() is None:
                self.gateway.terminate()
                self.gateway.wait(5)
            self.gateway.stdin.close()
            self.gateway.stdout.close()
        self.gateway = None

    def gateway_command(self, command: str) -> str:
        self.gateway.stdin.write(command + "\n")
        self.gateway.stdin.flush()
        return self.gateway.stdout.readline().strip()

    def record(self) -> dict:
        if self.gateway and self.gateway.poll() is None:
            self.gateway_command("flush")
        with open(self.record_path) as f:
            return json.load(f)

    # --- tandrel -------------------------------------------------------------------------------

    def start_tandrel(self):
        env = dict(os.environ, SSL_CERT_FILE=self.ca.cert, HALVANE_LOG="debug", HALVANE_LOG_STYLE="never")
        env.pop("SSL_CERT_DIR", None)
        self.tandrel = self.net.client.popen([self.tandrel_path, "--no-daemon"], env=env,
                                             stdout=self.output_file("tandrel.out"), stderr=self.output_file("tandrel.log"))
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.tandrel.poll() is not None:
                raise RuntimeError(f"tandrel ended: {self.log()}")
            if self._curl("GET", "/metrics", None, check=False).returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("tandrel did not start listening")

    def log(self) -> str:
        with open(self.tandrel_log) as f:
            return f.read()

    def stdout(self) -> str:
        with open(os.path.join(self.dir, "tandrel.out")) as f:
            return f.read()

    def _curl(self, method, path, body, check=True):
        argv = ["curl", "-sS", "--max-time", "60", "-X", method, f"http://127.0.0.1:18999{path}"]
        if body is not None:
            argv += ["-H", "Content-Type: application/json", "--data-binary", json.dumps(body)]
        return self.net.client.run(argv, capture_output=True, text=True, check=check)

    def api(self, method: str, path: str, body=None) -> dict:
        return json.loads(self._curl(method, path, body).stdout)

    def connect(self, username="alice", password="secret") -> dict:
        return self.api("POST", "/connect", {"gateway": self.gateway_text, "username": username, "password": password})

    def status(self) -> dict:
        return self.api("GET", "/status")["data"]

    def wait_for(self, predicate, timeout=30.0, what="condition") -> dict:
        deadline = time.monotonic() + timeout
        status = None
        while time.monotonic() < deadline:
            status = self.status()
            if predicate(status):
                return status
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {what}; last status {status}\n{self.log()}")

    def wait_for_state(self, engine_state: str, timeout=30.0) -> dict:
        return self.wait_for(lambda s: s["engine_state"] == engine_state, timeout, engine_state)

    def wait_for_run_end(self, timeout=30.0) -> dict:
        return self.wait_for(lambda s: s["state"] == "disconnected", timeout, "the run to end")

    # --- the client namespace ------------------------------------------------------------------

    def host_routes(self) -> str:
        return self.net.client.run(["ip", "-4", "route", "show", f"{GATEWAY_ADDRESS}/32"],
                                   capture_output=True, text=True, check=True).stdout

    def transfer_through_tunnel(self, size: int, download: bool, port=5201) -> int:
        """Moves `size` bytes over one TCP connection between the client namespace and the
        gateway's tunnel address, up or down; gives the count of bytes that arrived."""
        bulk = os.path.join(HERE, "bulk_tcp.py")
        server = self.net.gateway.popen(["python3", bulk, "serve", GATEWAY_TUN_ADDRESS, str(port)],
                                        stdout=subprocess.PIPE, text=True)
        try:
            if server.stdout.readline().strip() != "LISTENING":
                raise RuntimeError("the bulk transfer server did not start listening")
            result = self.net.client.run(
                ["python3", bulk, "receive" if download else "send", GATEWAY_TUN_ADDRESS, str(port), str(size)],
                capture_output=True, text=True, timeout=300)
            server.wait(20)
        finally:
            server.stdout.close()
        if result.returncode != 0:
            raise AssertionError(f"bulk transfer failed ({result.returncode}): {result.stderr}")
        return int(result.stdout)

    def ping_through_tunnel(self, count=3) -> subprocess.CompletedProcess:
        return self.net.client.run(["ping", "-c", str(count), "-i", "0.2", "-W", "2", GATEWAY_TUN_ADDRESS],
                                   capture_output=True, text=True)
