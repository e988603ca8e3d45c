"""One tunnel: CSTP frames on the TLS stream after the gateway accepted "CONNECT".

Data frames from the client go into the gateway's TUN device (when it has one); packets from the
TUN device come back to the client as data frames through `Gateway`. Everything else the client
sends must answer something we sent: a DPD-RESP carries the payload of our DPD-REQ, a keep-alive
answers our keep-alive.

The client's side is taken record by record, as real gateways take it: a TLS record that is not
exactly one whole frame is a protocol error, which ends the tunnel with a TLS close. Our own side
puts frames in records as it likes.
"""

import asyncio
import collections
import socket
import ssl
import struct
import sys

from . import cstp
from .record import MAX_CONTROL_FRAMES, MAX_DATA_SAMPLES, MAX_SAMPLE_BYTES

# Packets from the TUN device are dropped, as a router would, while the client reads this slowly.
_MAX_UNSENT = 4 * 1024 * 1024

DROP_MODES = ("reset", "close", "tls-close")


class Tunnel:
    def __init__(self, gateway, number: int, connection_id: int, reader, writer, records):
        self._gateway = gateway
        self._recorder = gateway.recorder
        self._connection_id = connection_id
        self._reader = reader
        self._writer = writer
        self._records = records
        self._pending_dpd = collections.deque()
        self._pending_keepalives = 0
        self._timers = []
        self.number = number
        self.record = {
            "id": number,
            "started_at": self._recorder.now(),
            "frames_in": {},
            "data_in": {"frames": 0, "bytes": 0},
            "data_out": {"frames": 0, "bytes": 0, "dropped": 0},
            "control_frames": [],
            "data_samples": [],
            "dpd": [],
            "keepalive": {"sent": 0, "answered": 0},
            "sent": [],
            "records_in": 0,
            "ended_at": None,
            "end": None,
        }

    @property
    def alive(self) -> bool:
        return self.record["end"] is None

    async def run(self, timed_commands) -> None:
        loop = asyncio.get_running_loop()
        for delay, command in timed_commands:
            self._timers.append(loop.call_later(
                delay, lambda c=command: asyncio.ensure_future(self._gateway.execute(c, self))))
        try:
            while self.alive:
                data = await self._reader.read(65536)
                if not data:
                    self._end("client closed the connection")
                    break
                for record in self._records.feed(data):
                    if not self._on_record(record):
                        break
        except (ConnectionError, ssl.SSLError, OSError) as e:
            self._end(f"read error: {e}")
        finally:
            for timer in self._timers:
                timer.cancel()
            self._end("ended")

    def _end(self, reason: str) -> None:
        if self.alive:
            self.record["end"] = reason
            self.record["ended_at"] = self._recorder.now()
            self._recorder.changed()

    def _violation(self, what: str) -> None:
        self._recorder.violation(self._connection_id, f"tunnel {self.number}: {what}")

    def _on_record(self, record: bytes) -> bool:
        """Takes one record as one frame; False once a record that is not one has ended the tunnel."""
        self.record["records_in"] += 1
        frame = cstp.parse_record(record)
        if frame is None:
            self._protocol_error(f"record {self.record['records_in']} of {len(record)} bytes is "
                                 f"not one whole frame (starts {record[:8].hex()})")
            return False
        self._on_frame(*frame)
        return self.alive

    def _protocol_error(self, what: str) -> None:
        print(f"tunnel {self.number}: protocol error: {what}", file=sys.stderr, flush=True)
        self._violation(f"protocol error: {what}")
        self._end(f"protocol error: {what}")
        self._writer.close()

    def _on_frame(self, frame_type: int, payload: bytes) -> None:
        counts = self.record["frames_in"]
        counts[str(frame_type)] = counts.get(str(frame_type), 0) + 1
        if frame_type == cstp.DATA:
            self._on_data(payload)
        else:
            self._append_capped(self.record["control_frames"], MAX_CONTROL_FRAMES, {
                "type": frame_type, "payload": payload.hex(), "t": self._recorder.now()})
            if frame_type == cstp.DPD_RESP:
                self._on_dpd_answer(payload)
            elif frame_type == cstp.KEEPALIVE:
                self._on_keepalive_answer(payload)
            else:
                self._violation(f"frame of type {frame_type}, which a client never sends")
        self._recorder.changed()
        limit = self._gateway.options.drop_after_frames
        if limit and sum(counts.values()) == limit:
            self.drop("reset")

    def _on_data(self, packet: bytes) -> None:
        self.record["data_in"]["frames"] += 1
        self.record["data_in"]["bytes"] += len(packet)
        self._append_capped(self.record["data_samples"], MAX_DATA_SAMPLES,
                            packet[:MAX_SAMPLE_BYTES].hex())
        if not cstp.is_whole_ip_packet(packet):
            self._violation(f"data frame of {len(packet)} bytes that is not one IP packet")
            return
        problem = self._gateway.deliver_to_tun(packet)
        if problem:
            self._violation(problem)

    def _on_dpd_answer(self, payload: bytes) -> None:
        if not self._pending_dpd:
            self._violation("DPD-RESP without a DPD-REQ")
            return
        entry = self._pending_dpd.popleft()
        entry["answer"] = payload.hex()
        entry["answered_at"] = self._recorder.now()
        if entry["answer"] != entry["request"]:
            self._violation(f"DPD-RESP payload {entry['answer']} for request {entry['request']}")

    def _on_keepalive_answer(self, payload: bytes) -> None:
        if payload:
            self._violation("keep-alive with a payload")
        if self._pending_keepalives == 0:
            self._violation("keep-alive that answers none of ours")
            return
        self._pending_keepalives -= 1
        self.record["keepalive"]["answered"] += 1

    @staticmethod
    def _append_capped(entries: list, cap: int, entry) -> None:
        if len(entries) < cap:
            entries.append(entry)

    # Sending; each returns False when the tunnel has already ended.

    def send_raw(self, data: bytes, what: str) -> bool:
        if not self.alive or self._writer.is_closing():
            return False
        self._writer.write(data)
        self.record["sent"].append({"what": what, "t": self._recorder.now()})
        self._recorder.changed()
        return True

    def send_packet(self, packet: bytes) -> None:
        """A packet from the TUN device, as a data frame; dropped while the client lags."""
        out = self.record["data_out"]
        if not self.alive or self._writer.transport.get_write_buffer_size() > _MAX_UNSENT:
            out["dropped"] += 1
            return
        self._writer.write(cstp.frame(cstp.DATA, packet))
        out["frames"] += 1
        out["bytes"] += len(packet)
        self._recorder.changed()

    def send_dpd_request(self, payload: bytes) -> bool:
        if not self.send_raw(cstp.frame(cstp.DPD_REQ, payload), f"DPD-REQ {payload.hex()}"):
            return False
        entry = {"request": payload.hex(), "sent_at": self._recorder.now(),
                 "answer": None, "answered_at": None}
        self.record["dpd"].append(entry)
        self._pending_dpd.append(entry)
        return True

    def send_keepalive(self) -> bool:
        if not self.send_raw(cstp.frame(cstp.KEEPALIVE), "keep-alive"):
            return False
        self.record["keepalive"]["sent"] += 1
        self._pending_keepalives += 1
        return True

    def drop(self, mode: str) -> None:
        """Ends the connection from our side without a CSTP goodbye.

        "reset" sends a TCP reset, "close" a plain TCP close without TLS close_notify,
        "tls-close" a TLS close_notify and then a TCP close.
        """
        if not self.alive:
            return
        self._end(f"dropped by the gateway ({mode})")
        sock = self._writer.get_extra_info("socket")
        if mode == "reset":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self._writer.transport.abort()
        elif mode == "close":
            sock.shutdown(socket.SHUT_RDWR)
            self._writer.transport.abort()
        else:
            self._writer.close()
        self._gateway.on_drop()
