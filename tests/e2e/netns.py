"""Network namespaces for whole-system tests (needs root).

    with NamespacePair() as net:
        gateway = net.gateway.popen(["python3", "fake_gateway.py", "--listen", GATEWAY_ADDRESS, ...])
        net.client.run(["ping", "-c", "1", GATEWAY_ADDRESS], check=True)

A pair is two fresh namespaces with unique names, "hvt-<creator pid>-<random>-c" (client) and
"...-g" (gateway), joined by a veth pair: the client side has 192.0.2.2/24, the gateway side
192.0.2.1/24, both loopbacks are up, and the client's default route goes via the gateway side.
Nothing in the machine's own namespace is changed.

Clean-up is guaranteed as far as a process can guarantee it: leaving the `with` block (also by an
exception, and by SIGTERM, which is turned into SystemExit while a pair exists) kills every
process still running in the two namespaces and deletes them, which also removes the veth pair.
A test process killed outright (SIGKILL, as on a CTest time-out) cannot clean up; the next pair
made on the machine deletes namespaces of this naming whose creator process is gone.
"""

import os
import secrets
import signal
import subprocess
import time

NAME_PREFIX = "hvt"
GATEWAY_ADDRESS = "192.0.2.1"
CLIENT_ADDRESS = "192.0.2.2"
PREFIX_LENGTH = 24
CLIENT_LINK = "veth-c"
GATEWAY_LINK = "veth-g"

_STOP_GRACE = 3.0


def _ip(*args: str) -> str:
    result = subprocess.run(["ip", *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"ip {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def list_namespaces() -> list:
    # Lines look like "name (id: 3)" or just "name".
    return [line.split()[0] for line in _ip("netns", "list").splitlines() if line.strip()]


def _process_exists(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def _pids_in(name: str) -> list:
    try:
        return [int(pid) for pid in _ip("netns", "pids", name).split()]
    except RuntimeError:
        return []


def delete_namespace(name: str) -> None:
    """Kills what still runs in the namespace (processes our test started there) and deletes it."""
    for pid in _pids_in(name):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if name in list_namespaces():
        _ip("netns", "delete", name)


def sweep_stale_namespaces() -> list:
    """Deletes namespaces of our naming whose creating process has ended; returns their names."""
    stale = []
    for name in list_namespaces():
        parts = name.split("-")
        if len(parts) == 4 and parts[0] == NAME_PREFIX and parts[1].isdigit():
            if not _process_exists(int(parts[1])):
                delete_namespace(name)
                stale.append(name)
    return stale


class Namespace:
    def __init__(self, name: str):
        self.name = name
        self._processes = []

    def command(self, argv) -> list:
        return ["ip", "netns", "exec", self.name, *argv]

    def run(self, argv, **kwargs) -> subprocess.CompletedProcess:
        """subprocess.run inside the namespace."""
        return subprocess.run(self.command(argv), **kwargs)

    def popen(self, argv, **kwargs) -> subprocess.Popen:
        """subprocess.Popen inside the namespace; the process is stopped at clean-up."""
        process = subprocess.Popen(self.command(argv), **kwargs)
        self._processes.append(process)
        return process

    def stop_processes(self) -> None:
        """SIGTERM to the processes started here, SIGKILL to those that do not end in time."""
        for process in self._processes:
            if process.poll() is None:
                process.terminate()
        deadline = time.monotonic() + _STOP_GRACE
        for process in self._processes:
            try:
                process.wait(max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._processes.clear()


class NamespacePair:
    def __init__(self):
        tag = f"{NAME_PREFIX}-{os.getpid()}-{secrets.token_hex(4)}"
        self.client = Namespace(f"{tag}-c")
        self.gateway = Namespace(f"{tag}-g")
        self._previous_sigterm = None

    def __enter__(self):
        sweep_stale_namespaces()
        if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
            self._previous_sigterm = signal.SIG_DFL
            signal.signal(signal.SIGTERM, _exit_on_sigterm)
        try:
            self._create()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _create(self) -> None:
        client, gateway = self.client.name, self.gateway.name
        _ip("netns", "add", client)
        _ip("netns", "add", gateway)
        # Made inside the client namespace with its peer put straight into the gateway's, so
        # the link names never appear in (or collide within) the machine's namespace.
        _ip("-n", client, "link", "add", CLIENT_LINK, "type", "veth",
            "peer", "name", GATEWAY_LINK, "netns", gateway)
        for namespace, link, address in ((client, CLIENT_LINK, CLIENT_ADDRESS),
                                         (gateway, GATEWAY_LINK, GATEWAY_ADDRESS)):
            _ip("-n", namespace, "link", "set", "lo", "up")
            _ip("-n", namespace, "addr", "add", f"{address}/{PREFIX_LENGTH}", "dev", link)
            _ip("-n", namespace, "link", "set", link, "up")
        _ip("-n", client, "route", "add", "default", "via", GATEWAY_ADDRESS)

    def close(self) -> None:
        try:
            for namespace in (self.client, self.gateway):
                namespace.stop_processes()
            for namespace in (self.client, self.gateway):
                delete_namespace(namespace.name)
        finally:
            if self._previous_sigterm is not None:
                signal.signal(signal.SIGTERM, self._previous_sigterm)
                self._previous_sigterm = None


def _exit_on_sigterm(_signal_number, _frame):
    raise SystemExit(128 + signal.SIGTERM)
