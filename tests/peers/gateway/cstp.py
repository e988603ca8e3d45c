"""CSTP frames as they travel on the tunnel stream, in both directions.

A frame is "STF", version 1, a big-endian 16-bit payload length, the type, a zero byte and the
payload.
"""

import struct

MAGIC = b"STF\x01"
HEADER_SIZE = 8
MAX_PAYLOAD = 0xFFFF

DATA = 0
DPD_REQ = 3
DPD_RESP = 4
DISCONNECT = 5
KEEPALIVE = 7
COMPRESSED = 8
TERMINATE = 9

# What a well-behaved client may send: packets, and answers to our DPD-REQ and keep-alive.
CLIENT_TYPES = frozenset({DATA, DPD_RESP, KEEPALIVE})


def frame(frame_type: int, payload: bytes = b"") -> bytes:
    if not 0 <= frame_type <= 0xFF:
        raise ValueError(f"frame type {frame_type} is not one byte")
    if len(payload) > MAX_PAYLOAD:
        raise ValueError(f"payload of {len(payload)} bytes does not fit a frame")
    return MAGIC + struct.pack(">HBB", len(payload), frame_type, 0) + payload


def parse_record(record: bytes):
    """(type, payload) when the record holds exactly one whole frame, else None."""
    if len(record) < HEADER_SIZE or record[:4] != MAGIC or record[7] != 0:
        return None
    length, frame_type = struct.unpack_from(">HB", record, 4)
    if len(record) != HEADER_SIZE + length:
        return None
    return frame_type, record[HEADER_SIZE:]


def is_whole_ip_packet(payload: bytes) -> bool:
    """True when the payload is exactly one IPv4 or IPv6 packet by its own length field."""
    if not payload:
        return False
    version = payload[0] >> 4
    if version == 4 and len(payload) >= 20:
        return struct.unpack_from(">H", payload, 2)[0] == len(payload)
    if version == 6 and len(payload) >= 40:
        return struct.unpack_from(">H", payload, 4)[0] + 40 == len(payload)
    return False
