#!/usr/bin/env python3
"""The tour (needs root): the real desktop host `halvane` with the real app.so on an X server of
its own, against the fake web API and the real tandrel, which carries a tunnel to the fake gateway
in a namespace of its own. tour_driver.py walks every screen the way a user does and saves a
screenshot of every step under the artefacts folder.

    test_tour.py --tandrel PATH --host PATH --keyring-runner PATH --web-base-url URL --artefacts DIR

Everything on the client's side runs in the client namespace, in a mount namespace of its own in
which the web base URL's host name maps to 127.0.0.1 and the machine's trusted certificates are
replaced by the test's certificate authority, so no file of the machine changes and no request
leaves the test.
"""

import argparse
import os
import subprocess
import sys
from urllib.parse import urlsplit

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from tunnel_fixture import GATEWAY_PORT, TunnelFixture  # noqa: E402
from netns import GATEWAY_ADDRESS  # noqa: E402

# The fake web API's one account, which the fake gateway accepts too.
USERNAME, PASSWORD = "user@example.com", "correct horse"

WITH_HOSTS_AND_TRUST = ('mount --bind "$HOSTS_FILE" /etc/hosts && mount --bind "$TRUST_DIR" /etc/ssl/certs '
                        '&& exec "$@"')


def trust_folder(ca_cert: str, folder: str) -> str:
    """/etc/ssl/certs as it would be with the test CA as the only trusted certificate."""
    os.makedirs(folder, exist_ok=True)
    with open(ca_cert) as source, open(os.path.join(folder, "ca-certificates.crt"), "w") as bundle:
        bundle.write(source.read())
    subprocess.run(["cp", ca_cert, os.path.join(folder, "halvane-test-ca.pem")], check=True)
    subprocess.run(["openssl", "rehash", folder], check=True, capture_output=True)
    return folder


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--tandrel", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--keyring-runner", required=True)
    parser.add_argument("--web-base-url", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    web_host = urlsplit(options.web_base_url).hostname

    with TunnelFixture(options.tandrel) as f:
        f.start_gateway("--username", USERNAME, "--password", PASSWORD)
        f.start_tandrel()
        hosts = os.path.join(f.dir, "hosts")
        with open(hosts, "w") as out:
            out.write(f"127.0.0.1 localhost {web_host}\n")
        web_leaf = f.ca.issue("web", dns=[web_host])
        env = dict(os.environ, HOSTS_FILE=hosts, TRUST_DIR=trust_folder(f.ca.cert, os.path.join(f.dir, "trust")),
                   SSL_CERT_FILE=f.ca.cert, ASAN_OPTIONS="detect_leaks=0")
        driver = ["/usr/bin/python3", os.path.join(HERE, "tour_driver.py"), "--host", options.host,
                  "--web-base-url", options.web_base_url, "--web-cert", web_leaf.cert, "--web-key", web_leaf.key,
                  "--gateway", f"{GATEWAY_ADDRESS}:{GATEWAY_PORT}", "--artefacts", options.artefacts]
        result = f.net.client.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                                   WITH_HOSTS_AND_TRUST, "sh", options.keyring_runner, *driver], env=env)
        status = f.status()
        print(f"tandrel after the tour: {status}")
        if result.returncode != 0:
            print(f.log()[-4000:])
            return result.returncode
        # "Close" disconnects before the window closes.
        if status["state"] != "disconnected":
            print("the tunnel was still up after the window closed through the dialog")
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
