#!/usr/bin/env python3
"""Makes a throw-away certificate authority and one server certificate signed by it.

Usage: make_test_ca.py OUT_DIR [NAME ...]

Writes ca.pem, server.pem and server.key into OUT_DIR. The server certificate names every NAME
(default: localhost and 127.0.0.1; IP addresses become IP entries). Tests trust ca.pem only.
Needs the openssl command-line program.
"""
import ipaddress
import os
import subprocess
import sys


def run(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def subject_alt_names(names):
    entries = []
    for name in names:
        try:
            ipaddress.ip_address(name)
            entries.append("IP:" + name)
        except ValueError:
            entries.append("DNS:" + name)
    return ",".join(entries)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    names = sys.argv[2:] or ["localhost", "127.0.0.1"]
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=Halvane Test CA", "-keyout", path("ca.key"), "-out", path("ca.pem"),
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + names[0],
        "-keyout", path("server.key"), "-out", path("server.csr"))
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                  % subject_alt_names(names))
    run("x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
        "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.pem"))


if __name__ == "__main__":
    main()
