#!/usr/bin/env python3
"""Throughput and round-trip time through the real tunnel against the bare veth pair (needs root).

    tunnel_bench.py <path of tandrel> <path of fast_gateway> [--seconds 5] [--pings 20]

tandrel runs in the client namespace and carries the tunnel to the benchmark gateway
(bench/tunnel/fast_gateway, C++, faster than tandrel) in the gateway namespace; the namespaces,
certificates and tandrel come from tests/e2e/tunnel_fixture.py. With the tunnel up, iperf3 (TCP,
each direction) and ping go from the client namespace to the gateway's tunnel address, through
tandrel, and to its veth address, which the client reaches directly. Both paths are measured in
the same run on the same namespaces, so the ratios compare like with like.

For each direction through the tunnel it also shows the processor time that tandrel (and, to show
that it is not the slower end, the gateway) spent per gigabyte carried. Targets: tandrel at most
2 s/GB in each direction, and each direction through the tunnel at least a quarter of the bare
link's throughput.

The benchmark gateway, like real gateways, ends the tunnel when a TLS record from the client is not
exactly one whole frame; its log (standard error) is shown when a measurement fails.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from netns import CLIENT_LINK, GATEWAY_ADDRESS  # noqa: E402
from tunnel_fixture import GATEWAY_PORT, GATEWAY_TUN_ADDRESS, TunnelFixture  # noqa: E402

ADAPTER_NAME = "Halvane"
# The iperf3 servers listen in the gateway namespace only, so their usual port collides with nothing.
IPERF_PORT = 5201
# Each external command gets this much longer than it should need before it is killed.
COMMAND_MARGIN = 20.0

PATHS = (("tunnel", GATEWAY_TUN_ADDRESS, ADAPTER_NAME), ("bare veth", GATEWAY_ADDRESS, CLIENT_LINK))
DIRECTIONS = (("client -> gateway", []), ("gateway -> client", ["--reverse"]))
CPU_TARGET_SECONDS_PER_GB = 2.0
THROUGHPUT_TARGET_RATIO = 0.25
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


GATEWAY_LOG = "fast_gateway.err"


def start_fast_gateway(fixture, binary: str) -> None:
    """The benchmark gateway in place of the tests' Python one, on the same address and device."""
    fixture.stop_gateway()
    fixture.gateway = fixture.net.gateway.popen(
        [binary, "--cert", fixture.leaf.cert, "--key", fixture.leaf.key, "--listen", GATEWAY_ADDRESS,
         "--port", str(GATEWAY_PORT), "--tun", "hv-gw", "--tun-address", f"{GATEWAY_TUN_ADDRESS}/24"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=fixture.output_file(GATEWAY_LOG), text=True)
    line = fixture.gateway.stdout.readline()
    if not line.startswith("READY"):
        raise RuntimeError(f"fast gateway did not start: {line!r}")


def cpu_seconds(pid: int) -> float:
    """User and system time of a process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def run_in(namespace, argv, timeout) -> str:
    result = namespace.run(argv, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({result.returncode}): {result.stdout}{result.stderr}")
    return result.stdout


def check_route(fixture, address: str, device: str) -> None:
    """Refuses to measure a path that does not go where its name says."""
    route = run_in(fixture.net.client, ["ip", "-o", "-4", "route", "get", address], COMMAND_MARGIN)
    if f" dev {device} " not in route:
        raise RuntimeError(f"{address} is not routed over {device}: {route.strip()}")


def start_iperf_server(fixture) -> subprocess.Popen:
    """A server for one measurement, so that no run finds it still busy with the one before."""
    server = fixture.net.gateway.popen(["iperf3", "--server", "--one-off", "--port", str(IPERF_PORT)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + COMMAND_MARGIN
    while time.monotonic() < deadline:
        listening = run_in(fixture.net.gateway, ["ss", "-Hltn", f"sport = :{IPERF_PORT}"], COMMAND_MARGIN)
        if listening.strip():
            return server
        if server.poll() is not None:
            break
        time.sleep(0.05)
    raise RuntimeError("iperf3 server did not start listening")


def iperf(fixture, address: str, seconds: int, extra) -> dict:
    """One TCP iperf3 run; returns what arrived at the receiving end."""
    server = start_iperf_server(fixture)
    argv = ["iperf3", "--client", address, "--port", str(IPERF_PORT), "--time", str(seconds),
            "--connect-timeout", "5000", "--json", *extra]
    result = fixture.net.client.run(argv, capture_output=True, text=True, timeout=seconds + COMMAND_MARGIN)
    try:
        report = json.loads(result.stdout)
    except json.JSONDecodeError:
        report = {"error": result.stdout + result.stderr}
    if result.returncode != 0 or "error" in report:
        raise RuntimeError(f"iperf3 to {address} failed ({result.returncode}): {report.get('error', result.stderr)}")
    server.wait(COMMAND_MARGIN)
    received = report["end"]["sum_received"]
    return {"bits_per_second": received["bits_per_second"], "bytes": received["bytes"]}


_RTT = re.compile(r"= ([\d.]+)/([\d.]+)/([\d.]+)/([\d.]+) ms")
_LOSS = re.compile(r"([\d.]+)% packet loss")


def ping(fixture, address: str, count: int) -> dict:
    interval = 0.05
    # One packet first, so that neighbour discovery on the veth is not part of the figure.
    run_in(fixture.net.client, ["ping", "-c", "1", "-W", "2", address], COMMAND_MARGIN)
    output = run_in(fixture.net.client, ["ping", "-q", "-c", str(count), "-i", str(interval), "-W", "2", address],
                    count * interval + COMMAND_MARGIN)
    rtt, loss = _RTT.search(output), _LOSS.search(output)
    if not rtt or not loss:
        raise RuntimeError(f"unexpected ping output: {output}")
    return {"avg_ms": float(rtt.group(2)), "mdev_ms": float(rtt.group(4)), "loss_percent": float(loss.group(1))}


def tunnel_bytes(fixture) -> int:
    status = fixture.status()
    return status["bytes_in"] + status["bytes_out"]


def measure(fixture, seconds: int, pings: int) -> dict:
    results = {}
    processes = {"tandrel": fixture.tandrel.pid, "gateway": fixture.gateway.pid}
    for path, address, device in PATHS:
        check_route(fixture, address, device)
        for direction, extra in DIRECTIONS:
            carried_before = tunnel_bytes(fixture)
            cpu_before = {name: cpu_seconds(pid) for name, pid in processes.items()}
            result = iperf(fixture, address, seconds, extra)
            carried = tunnel_bytes(fixture) - carried_before
            for name, pid in processes.items():
                result[f"{name}_s_per_gb"] = (cpu_seconds(pid) - cpu_before[name]) / max(carried, 1) * 1e9
            # The tunnel's counters must have seen at least the transferred payload, the bare
            # path's must have stayed out of it (only a stray keep-alive may pass meanwhile).
            if path == "tunnel" and carried < result["bytes"]:
                raise RuntimeError(f"tunnel counters grew by {carried} bytes, iperf3 moved {result['bytes']}")
            if path != "tunnel" and carried > result["bytes"] // 100:
                raise RuntimeError(f"bare iperf3 run went through the tunnel ({carried} bytes)")
            results[(path, direction)] = result
        results[(path, "ping")] = ping(fixture, address, pings)
    return results


def throughput_text(bits_per_second: float) -> str:
    for unit, scale in (("Gbit/s", 1e9), ("Mbit/s", 1e6)):
        if bits_per_second >= scale:
            return f"{bits_per_second / scale:.2f} {unit}"
    return f"{bits_per_second / 1e3:.2f} kbit/s"


def report(results: dict, seconds: int, pings: int) -> str:
    row = "{:<22}{:>18}{:>18}{:>14}"
    wide = row + "{:>16}{:>16}"
    lines = [wide.format(f"iperf3 TCP, {seconds} s", "tunnel", "bare veth", "tunnel/bare", "tandrel s/GB",
                         "gateway s/GB")]
    for direction, _ in DIRECTIONS:
        tunnel, bare = results[("tunnel", direction)], results[("bare veth", direction)]
        lines.append(wide.format(direction, throughput_text(tunnel["bits_per_second"]),
                                 throughput_text(bare["bits_per_second"]),
                                 f"{tunnel['bits_per_second'] / bare['bits_per_second']:.4f}",
                                 f"{tunnel['tandrel_s_per_gb']:.2f}", f"{tunnel['gateway_s_per_gb']:.2f}"))
    for direction, _ in DIRECTIONS:
        tunnel, bare = results[("tunnel", direction)], results[("bare veth", direction)]
        spent = tunnel["tandrel_s_per_gb"]
        verdict = "met" if spent <= CPU_TARGET_SECONDS_PER_GB else "MISSED"
        lines.append(f"target tandrel <= {CPU_TARGET_SECONDS_PER_GB:g} s/GB, {direction}: {verdict}")
        ratio = tunnel["bits_per_second"] / bare["bits_per_second"]
        verdict = "met" if ratio >= THROUGHPUT_TARGET_RATIO else "MISSED"
        lines.append(f"target tunnel/bare >= {THROUGHPUT_TARGET_RATIO:g}, {direction}: {verdict}")
    lines.append("")
    lines.append(row.format(f"ping {pings} x 0.05 s", "tunnel", "bare veth", "tunnel/bare"))
    tunnel, bare = results[("tunnel", "ping")], results[("bare veth", "ping")]
    for label, key in (("rtt avg", "avg_ms"), ("rtt mdev", "mdev_ms")):
        ratio = f"{tunnel[key] / bare[key]:.1f}" if bare[key] > 0 else "-"
        lines.append(row.format(label, f"{tunnel[key]:.3f} ms", f"{bare[key]:.3f} ms", ratio))
    lines.append(row.format("loss", f"{tunnel['loss_percent']:g} %", f"{bare['loss_percent']:g} %", ""))
    return "\n".join(lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tandrel")
    parser.add_argument("gateway", help="the benchmark gateway, bench/tunnel/fast_gateway")
    parser.add_argument("--seconds", type=int, default=5, help="iperf3 time per direction and path")
    parser.add_argument("--pings", type=int, default=20, help="echo requests per path")
    options = parser.parse_args()
    if os.geteuid() != 0:
        print("tunnel_bench.py makes network namespaces and needs root", file=sys.stderr)
        return 1

    with TunnelFixture(options.tandrel) as fixture:
        start_fast_gateway(fixture, options.gateway)
        fixture.start_tandrel()
        fixture.connect()
        fixture.wait_for_state("Running")
        try:
            results = measure(fixture, options.seconds, options.pings)
        except (RuntimeError, subprocess.TimeoutExpired):
            with open(os.path.join(fixture.dir, GATEWAY_LOG)) as log:
                print(f"benchmark gateway's log:\n{log.read()}", file=sys.stderr)
            raise
        fixture.api("POST", "/disconnect")
    print(report(results, options.seconds, options.pings))
    return 0


if __name__ == "__main__":
    sys.exit(main())
