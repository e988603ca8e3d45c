#!/usr/bin/env python3
"""A throw-away certificate authority for tests, made at run time with the `openssl` command.

Tests that talk TLS to one of the peers need a server certificate that the client under test
trusts, and nothing from the machine's own trust store. This module makes a fresh CA in a
directory the test owns and issues server certificates for any DNS names and IP addresses:

    ca = CertificateAuthority(tmpdir)                 # tmpdir/ca.pem, tmpdir/ca.key
    leaf = ca.issue("gateway", dns=["gw.test"], ips=["192.0.2.1"])
    leaf.cert, leaf.key                               # PEM files for the server
    ca.cert                                           # PEM file for SSL_CERT_FILE / cafile

A second CertificateAuthority in another directory gives certificates the first one does not
vouch for (the "untrusted certificate" case); issuing for other names gives the "wrong host
name" case.

From the shell:  test_ca.py DIR [--name NAME] [--dns NAME]... [--ip ADDRESS]...
makes DIR/ca.pem (reusing an existing CA in DIR) and DIR/NAME.pem + DIR/NAME.key, and prints
the three paths, one per line.
"""

import argparse
import os
import subprocess
import sys
from dataclasses import dataclass

# EC keys keep generation in the milliseconds, so every test can make its own CA.
_KEY_ALGORITHM = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
_VALID_DAYS = "2"


@dataclass(frozen=True)
class Leaf:
    cert: str
    key: str


def _openssl(*args: str, cwd: str) -> None:
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class CertificateAuthority:
    def __init__(self, directory: str, common_name: str = "Halvane Test CA"):
        self.directory = os.path.abspath(directory)
        self.cert = os.path.join(self.directory, "ca.pem")
        self.key = os.path.join(self.directory, "ca.key")
        os.makedirs(self.directory, exist_ok=True)
        if os.path.exists(self.cert) and os.path.exists(self.key):
            return
        _openssl("req", "-x509", *_KEY_ALGORITHM, "-keyout", self.key, "-out", self.cert,
                 "-days", _VALID_DAYS, "-subj", f"/CN={common_name}",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 cwd=self.directory)

    def issue(self, name: str, dns=(), ips=()) -> Leaf:
        """Issues a server certificate named `name` for the given DNS names and IP addresses."""
        if not dns and not ips:
            raise ValueError("a server certificate needs at least one DNS name or IP address")
        cert = os.path.join(self.directory, f"{name}.pem")
        key = os.path.join(self.directory, f"{name}.key")
        request = os.path.join(self.directory, f"{name}.csr")
        extensions = os.path.join(self.directory, f"{name}.ext")
        alt_names = [f"DNS:{n}" for n in dns] + [f"IP:{a}" for a in ips]
        with open(extensions, "w", encoding="ascii") as f:
            f.write("basicConstraints=critical,CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n"
                    "subjectKeyIdentifier=hash\n"
                    "authorityKeyIdentifier=keyid\n"
                    f"subjectAltName={','.join(alt_names)}\n")
        common_name = (list(dns) + list(ips))[0]
        _openssl("req", "-new", *_KEY_ALGORITHM, "-keyout", key, "-out", request,
                 "-subj", f"/CN={common_name}", cwd=self.directory)
        _openssl("x509", "-req", "-in", request, "-CA", self.cert, "-CAkey", self.key,
                 "-CAcreateserial", "-days", _VALID_DAYS, "-extfile", extensions, "-out", cert,
                 cwd=self.directory)
        os.remove(request)
        os.remove(extensions)
        return Leaf(cert=cert, key=key)


def main(argv) -> int:
    parser = argparse.ArgumentParser(description="Make a test CA and one server certificate.")
    parser.add_argument("directory")
    parser.add_argument("--name", default="server", help="file name stem of the certificate")
    parser.add_argument("--dns", action="append", default=[], help="DNS name (repeatable)")
    parser.add_argument("--ip", action="append", default=[], help="IP address (repeatable)")
    args = parser.parse_args(argv)
    if not args.dns and not args.ip:
        parser.error("give at least one --dns or --ip")
    ca = CertificateAuthority(args.directory)
    leaf = ca.issue(args.name, dns=args.dns, ips=args.ip)
    print(ca.cert)
    print(leaf.cert)
    print(leaf.key)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
