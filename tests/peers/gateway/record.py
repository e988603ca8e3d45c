"""What the gateway saw, kept in one JSON document that tests read (layout: fake_gateway.py).

The document is rewritten whole, through a temporary file and a rename, shortly after every
change, so a reader never sees half a file. Times are seconds since the gateway started.
"""

import json
import os
import time

_FLUSH_DELAY = 0.01
# Caps, so that a long data transfer (a benchmark) keeps the document small.
MAX_CONTROL_FRAMES = 1000
MAX_DATA_SAMPLES = 32
MAX_SAMPLE_BYTES = 256


class Recorder:
    def __init__(self, path: str, loop):
        self._path = path
        self._loop = loop
        self._started = time.monotonic()
        self._flush_pending = False
        self.data = {
            "listening": None,
            "counters": {
                "tcp_connections": 0,
                "tls_handshakes": 0,
                "tls_failures": 0,
                "login_starts": 0,
                "logins": 0,
                "failed_logins": 0,
                "tunnel_requests": 0,
                "tunnels": 0,
                "drops": 0,
            },
            "connections": [],
            "violations": [],
            "commands": [],
            "tun": None,
        }

    def now(self) -> float:
        return round(time.monotonic() - self._started, 3)

    def count(self, counter: str) -> None:
        self.data["counters"][counter] += 1
        self.changed()

    def violation(self, connection_id, what: str) -> None:
        self.data["violations"].append({"connection": connection_id, "what": what, "t": self.now()})
        self.changed()

    def changed(self) -> None:
        if not self._flush_pending:
            self._flush_pending = True
            self._loop.call_later(_FLUSH_DELAY, self.flush)

    def flush(self) -> None:
        self._flush_pending = False
        if self._path is None:
            return
        temporary = f"{self._path}.tmp"
        with open(temporary, "w", encoding="utf-8") as f:
            json.dump(self.data, f, indent=1)
        os.replace(temporary, self._path)
