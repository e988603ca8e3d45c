"""The gateway's own TUN device, so that packets from the tunnel reach a real IP stack.

Only for use inside a test network namespace: it creates a link and adds an address.
"""

import fcntl
import os
import struct
import subprocess

_TUNSETIFF = 0x400454CA
_IFF_TUN = 0x0001
_IFF_NO_PI = 0x1000
_IFNAMSIZ = 16


class TunDevice:
    def __init__(self, name: str, address_with_prefix: str):
        if not 0 < len(name.encode()) < _IFNAMSIZ:
            raise ValueError(f"interface name {name!r} must have 1 to {_IFNAMSIZ - 1} bytes")
        self.fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK | os.O_CLOEXEC)
        try:
            request = struct.pack("16sH", name.encode(), _IFF_TUN | _IFF_NO_PI).ljust(40, b"\0")
            answer = fcntl.ioctl(self.fd, _TUNSETIFF, request)
            self.name = answer[:_IFNAMSIZ].rstrip(b"\0").decode()
            subprocess.run(["ip", "addr", "add", address_with_prefix, "dev", self.name], check=True)
            subprocess.run(["ip", "link", "set", self.name, "up"], check=True)
        except BaseException:
            os.close(self.fd)
            raise

    def read_packets(self, limit: int = 64) -> list:
        """Every packet that is waiting, up to `limit`; never blocks."""
        packets = []
        while len(packets) < limit:
            try:
                packets.append(os.read(self.fd, 65536))
            except BlockingIOError:
                break
        return packets

    def write_packet(self, packet: bytes) -> None:
        os.write(self.fd, packet)

    def close(self) -> None:
        # Closing the descriptor removes the non-persistent device and its address.
        os.close(self.fd)
