#!/usr/bin/env python3
"""A minimal client of the fake gateway, for the gateway's own tests.

It sends requests byte for byte the way the VPN client does (request line, Host, Connection:
keep-alive, Cookie when it holds cookies, Content-Length with a body) and reads CSTP frames, so
that the gateway can be checked without the product.

From the shell it runs one whole tunnel and pings through it (used inside test namespaces):
    gateway_client.py --port P --ca CA [--host H] [--server-name N] ping --source S --target T
prints a JSON line {"reply_from": ..., "identifier": ..., "sequence": ...} or exits 1.
"""

import argparse
import json
import socket
import ssl
import struct
import sys

INIT_PROLOGUE = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE config-auth SYSTEM "config-auth.dtd">',
    '<config-auth client="vpn" type="init">',
    '<version who="vpn">v0.1</version>',
]


def xml_escape(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;")


def init_body() -> bytes:
    return "\r\n".join(INIT_PROLOGUE + ["</config-auth>"]).encode()


def credential_body(field: str, value: str) -> bytes:
    line = f"<auth><{field}>{xml_escape(value)}</{field}></auth>"
    return "\r\n".join(INIT_PROLOGUE + [line, "</config-auth>"]).encode()


class Answer:
    def __init__(self, status: int, headers: list, body):
        self.status = status
        self.headers = headers
        self.body = body

    def values(self, name: str) -> list:
        return [value for key, value in self.headers if key == name]


class GatewayClient:
    """TLS through memory buffers over a plain socket, so that the way the gateway ends a
    connection stays visible: a TCP reset raises ConnectionResetError, a TCP close without
    close_notify ssl.SSLEOFError, a close_notify ConnectionError."""

    def __init__(self, port: int, cafile: str, server_name: str = "gw.test",
                 host: str = "127.0.0.1", timeout: float = 5):
        context = ssl.create_default_context(cafile=cafile)
        self._incoming = ssl.MemoryBIO()
        self._outgoing = ssl.MemoryBIO()
        self._tls = context.wrap_bio(self._incoming, self._outgoing, server_hostname=server_name)
        self.sock = socket.create_connection((host, port), timeout=timeout)
        try:
            self._until_done(self._tls.do_handshake)
        except BaseException:
            self.sock.close()
            raise
        self.host_header = f"{server_name}:{port}"
        self.cookies = {}
        self._buffer = b""

    def close(self) -> None:
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _until_done(self, operation):
        while True:
            try:
                result = operation()
                self._send_outgoing()
                return result
            except ssl.SSLWantReadError:
                self._send_outgoing()
                data = self.sock.recv(65536)
                if data:
                    self._incoming.write(data)
                else:
                    self._incoming.write_eof()

    def _send_outgoing(self) -> None:
        data = self._outgoing.read()
        if data:
            self.sock.sendall(data)

    def send_bytes(self, data: bytes) -> None:
        """`data` as one TLS record (up to 16 KiB), sent at once."""
        self._until_done(lambda: self._tls.write(data))

    def send_records(self, records: list) -> None:
        """Each of `records` as a TLS record of its own, all leaving together in one send."""
        for record in records:
            self._tls.write(record)
        self._send_outgoing()

    def _receive(self) -> bytes:
        try:
            return self._until_done(lambda: self._tls.read(65536))
        except ssl.SSLZeroReturnError:
            return b""

    # HTTP

    def request_bytes(self, method: str, path: str, body: bytes = None) -> bytes:
        lines = [f"{method} {path} HTTP/1.1", f"Host: {self.host_header}",
                 "Connection: keep-alive"]
        if self.cookies:
            lines.append("Cookie: " + "".join(f"{k}={v}; " for k, v in self.cookies.items())
                         .rstrip())
        if body is not None:
            lines.append(f"Content-Length: {len(body)}")
        return ("\r\n".join(lines) + "\r\n\r\n").encode() + (body or b"")

    def request(self, method: str, path: str, body: bytes = None) -> Answer:
        self.send_bytes(self.request_bytes(method, path, body))
        return self.read_answer()

    def read_answer(self) -> Answer:
        head = self._read_until(b"\r\n\r\n")
        lines = head.decode().split("\r\n")
        status = int(lines[0].split()[1])
        headers = []
        for line in lines[1:]:
            name, sep, value = line.partition(":")
            if sep:
                headers.append((name.strip(), value.strip()))
                if name.strip().lower() == "set-cookie":
                    cookie_name, _, rest = value.strip().partition("=")
                    self.cookies[cookie_name] = rest.split(";")[0]
        lowered = {k.lower(): v for k, v in headers}
        body = None
        if "content-length" in lowered:
            body = self._read_exactly(int(lowered["content-length"]))
        elif lowered.get("transfer-encoding", "").lower() == "chunked":
            body = self._read_chunked()
        return Answer(status, headers, body)

    def login(self, username: str, password: str) -> Answer:
        for body in (init_body(), credential_body("username", username)):
            answer = self.request("POST", "/" if body == init_body() else "/auth", body)
            if answer.status != 200:
                return answer
        return self.request("POST", "/auth", credential_body("password", password))

    def connect_tunnel(self) -> Answer:
        return self.request("CONNECT", "/CSCOSSLC/tunnel")

    # CSTP

    @staticmethod
    def frame(frame_type: int, payload: bytes = b"") -> bytes:
        return b"STF\x01" + struct.pack(">HBB", len(payload), frame_type, 0) + payload

    def send_frame(self, frame_type: int, payload: bytes = b"") -> None:
        self.send_bytes(self.frame(frame_type, payload))

    def read_frame(self):
        header = self._read_exactly(8)
        if header[:4] != b"STF\x01" or header[7] != 0:
            raise ValueError(f"not a frame header: {header.hex()}")
        length, frame_type = struct.unpack_from(">HB", header, 4)
        return frame_type, self._read_exactly(length)

    def read_raw(self, count: int) -> bytes:
        return self._read_exactly(count)

    # Reading

    def _fill(self) -> None:
        data = self._receive()
        if not data:
            raise ConnectionError("the gateway closed the connection")
        self._buffer += data

    def _read_until(self, marker: bytes) -> bytes:
        while marker not in self._buffer:
            self._fill()
        end = self._buffer.index(marker) + len(marker)
        data, self._buffer = self._buffer[:end], self._buffer[end:]
        return data

    def _read_exactly(self, count: int) -> bytes:
        while len(self._buffer) < count:
            self._fill()
        data, self._buffer = self._buffer[:count], self._buffer[count:]
        return data

    def _read_chunked(self) -> bytes:
        body = b""
        while True:
            size = int(self._read_until(b"\r\n")[:-2], 16)
            if size == 0:
                self._read_until(b"\r\n")
                return body
            body += self._read_exactly(size)
            self._read_exactly(2)


def _checksum(data: bytes) -> int:
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f">{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def icmp_echo_request(source: str, target: str, identifier: int, sequence: int) -> bytes:
    """A whole IPv4 packet carrying an ICMP echo request."""
    icmp = struct.pack(">BBHHH", 8, 0, 0, identifier, sequence) + b"halvane-test-ping"
    icmp = icmp[:2] + struct.pack(">H", _checksum(icmp)) + icmp[4:]
    header = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(icmp), 0, 0, 64, 1, 0,
                         socket.inet_aton(source), socket.inet_aton(target))
    header = header[:10] + struct.pack(">H", _checksum(header)) + header[12:]
    return header + icmp


def parse_icmp_echo_reply(packet: bytes):
    """(source address, identifier, sequence) of an IPv4 ICMP echo reply, else None."""
    if len(packet) < 28 or packet[0] >> 4 != 4 or packet[9] != 1:
        return None
    header_length = (packet[0] & 0x0F) * 4
    icmp_type, _, _, identifier, sequence = struct.unpack_from(">BBHHH", packet, header_length)
    if icmp_type != 0:
        return None
    return socket.inet_ntoa(packet[12:16]), identifier, sequence


def _ping(args) -> int:
    with GatewayClient(args.port, args.ca, args.server_name, args.host) as client:
        if b'<auth id="success">' not in (client.login("tester", "secret").body or b""):
            print("login failed", file=sys.stderr)
            return 1
        if client.connect_tunnel().status != 200:
            print("tunnel refused", file=sys.stderr)
            return 1
        client.send_frame(0, icmp_echo_request(args.source, args.target, 0x4856, 1))
        while True:
            frame_type, payload = client.read_frame()
            reply = parse_icmp_echo_reply(payload) if frame_type == 0 else None
            if reply:
                print(json.dumps({"reply_from": reply[0], "identifier": reply[1],
                                  "sequence": reply[2]}))
                return 0


def main(argv) -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--ca", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--server-name", default="gw.test")
    commands = parser.add_subparsers(dest="command", required=True)
    ping = commands.add_parser("ping")
    ping.add_argument("--source", required=True)
    ping.add_argument("--target", required=True)
    args = parser.parse_args(argv)
    return _ping(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
