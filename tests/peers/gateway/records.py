"""Where the TLS records of a client's stream begin and end.

A real gateway takes the tunnel one TLS record at a time, each record exactly one whole frame, so
the fake gateway must see the records too. asyncio hands the application only the joined
plaintext; `RecordMarkingSSLObject`, which asyncio's TLS layer uses in place of `ssl.SSLObject`,
notes the size of every record it decrypts, in order.

This rests on OpenSSL's read: one SSL_read gives the plaintext of at most one record (checked for
TLS 1.2 and 1.3 with many records queued at once), and asyncio reads with room for 256 KiB, far
more than a record holds (16 KiB), so every read that gives bytes gives exactly one whole record.
"""

import collections
import ssl


class RecordMarkingSSLObject(ssl.SSLObject):
    def read(self, *args):
        data = super().read(*args)
        # With a buffer given, read returns the count of bytes it put there.
        size = data if isinstance(data, int) else len(data)
        if size:
            self.record_sizes.append(size)
        return data

    @property
    def record_sizes(self) -> collections.deque:
        """The plaintext sizes of the records read and not yet taken by `RecordSplitter`."""
        try:
            return self._record_sizes
        except AttributeError:
            self._record_sizes = collections.deque()
            return self._record_sizes


class RecordSplitter:
    """Cuts the plaintext a stream reader gives back into the records it came in.

    Made when the client's first record of interest has not been read yet: the sizes noted before
    are dropped.
    """

    def __init__(self, ssl_object: RecordMarkingSSLObject):
        self._sizes = ssl_object.record_sizes
        self._sizes.clear()
        self._buffer = bytearray()

    def feed(self, data: bytes) -> list:
        """Adds plaintext in arrival order and returns every record it completes."""
        self._buffer += data
        records = []
        while self._sizes and len(self._buffer) >= self._sizes[0]:
            size = self._sizes.popleft()
            records.append(bytes(self._buffer[:size]))
            del self._buffer[:size]
        return records
