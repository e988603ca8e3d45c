#!/usr/bin/env python3
"""Self-test of the namespace harness (needs root): the pair is wired as promised and always
cleaned up."""

import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from netns import (CLIENT_ADDRESS, GATEWAY_ADDRESS, NAME_PREFIX, NamespacePair,  # noqa: E402
                   list_namespaces, sweep_stale_namespaces)


def ping(namespace, address: str) -> subprocess.CompletedProcess:
    return namespace.run(["ping", "-c", "1", "-W", "2", address], capture_output=True, text=True)


class NamespacePairTest(unittest.TestCase):
    def test_pair_is_wired_and_removed_with_its_processes(self):
        with NamespacePair() as net:
            names = (net.client.name, net.gateway.name)
            self.assertTrue(set(names) <= set(list_namespaces()))
            self.assertEqual(ping(net.client, GATEWAY_ADDRESS).returncode, 0)
            self.assertEqual(ping(net.gateway, CLIENT_ADDRESS).returncode, 0)
            route = net.client.run(["ip", "route", "show", "default"],
                                   capture_output=True, text=True, check=True).stdout
            self.assertIn(f"via {GATEWAY_ADDRESS}", route)
            # Far-away addresses leave through the gateway side, which is all the client has.
            self.assertIn(f"via {GATEWAY_ADDRESS}", net.client.run(
                ["ip", "route", "get", "203.0.113.77"], capture_output=True, text=True).stdout)
            sleeper = net.gateway.popen(["sleep", "600"])
        self.assertIsNotNone(sleeper.poll())
        self.assertFalse(set(names) & set(list_namespaces()))

    def test_clean_up_after_a_failure_inside(self):
        with self.assertRaises(RuntimeError):
            with NamespacePair() as net:
                names = (net.client.name, net.gateway.name)
                raise RuntimeError("test failed inside the pair")
        self.assertFalse(set(names) & set(list_namespaces()))

    def test_namespaces_of_ended_creators_are_swept(self):
        process = subprocess.Popen(["true"])  # its pid names no process once it has ended
        process.wait()
        stale = f"{NAME_PREFIX}-{process.pid}-00000000-c"
        subprocess.run(["ip", "netns", "add", stale], check=True)
        try:
            self.assertIn(stale, sweep_stale_namespaces())
            self.assertNotIn(stale, list_namespaces())
        finally:
            if stale in list_namespaces():
                subprocess.run(["ip", "netns", "delete", stale])

    def test_names_are_unique(self):
        with NamespacePair() as first, NamespacePair() as second:
            self.assertNotEqual(first.client.name, second.client.name)
            self.assertEqual(ping(second.client, GATEWAY_ADDRESS).returncode, 0)


if __name__ == "__main__":
    unittest.main()
