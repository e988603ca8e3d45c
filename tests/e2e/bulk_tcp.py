#!/usr/bin/env python3
"""Moves a number of bytes over one TCP connection and reports how many arrived.

    bulk_tcp.py serve ADDRESS PORT      prints "LISTENING" once it listens, then serves one
                                         connection: answers an upload with the count of bytes
                                         it received, as one line, or sends the count asked for
    bulk_tcp.py send ADDRESS PORT N      sends N bytes; prints the count the server received
    bulk_tcp.py receive ADDRESS PORT N   asks for N bytes; prints the count that arrived

Every step is bounded by a 60-second time-out per socket operation.
"""

import socket
import sys

_TIMEOUT = 60
_CHUNK = 256 * 1024


def _drain(reader) -> int:
    total = 0
    while True:
        data = reader.read1(_CHUNK)
        if not data:
            return total
        total += len(data)


def _send(connection: socket.socket, count: int) -> None:
    chunk = bytes(range(256)) * (_CHUNK // 256)
    while count > 0:
        connection.sendall(chunk[:count])
        count -= min(count, len(chunk))


def serve(address: str, port: int) -> None:
    with socket.create_server((address, port)) as listener:
        print("LISTENING", flush=True)
        listener.settimeout(_TIMEOUT)
        connection, _ = listener.accept()
        with connection, connection.makefile("rb") as reader:
            connection.settimeout(_TIMEOUT)
            request = reader.readline().split()
            if request[0] == b"upload":
                connection.sendall(f"{_drain(reader)}\n".encode())
            else:
                _send(connection, int(request[1]))


def client(address: str, port: int, upload: bool, count: int) -> int:
    with socket.create_connection((address, port), timeout=_TIMEOUT) as connection, \
            connection.makefile("rb") as reader:
        if upload:
            connection.sendall(b"upload\n")
            _send(connection, count)
            connection.shutdown(socket.SHUT_WR)
            return int(reader.readline())
        connection.sendall(f"download {count}\n".encode())
        return _drain(reader)


def main(argv) -> int:
    mode, address, port = argv[0], argv[1], int(argv[2])
    if mode == "serve":
        serve(address, port)
    else:
        print(client(address, port, mode == "send", int(argv[3])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
