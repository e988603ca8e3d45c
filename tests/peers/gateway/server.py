"""The gateway: listener, TLS, the login and tunnel exchanges, the TUN device and the commands."""

import asyncio
import os
import secrets
import socket
import ssl
import weakref

from . import cstp, login
from .http_exchange import BadRequest, answer, endless_answer, read_request
from .records import RecordMarkingSSLObject, RecordSplitter
from .tunnel import DROP_MODES, Tunnel

TUNNEL_PATH = "/CSCOSSLC/tunnel"
_HANDSHAKE_TIMEOUT = 10
_REASONS = {200: "OK", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden",
            404: "Not Found", 500: "Internal Server Error", 503: "Service Unavailable"}
_DEFAULT_GARBAGE = "00ff5354460201"
# An endless answer stops here even when the client never stops reading it.
MAX_ENDLESS_BYTES = 16 * 1024 * 1024
# Small buffers while an endless answer goes out, so that what we got rid of is close to what the
# client took.
_ENDLESS_BUFFER = 16 * 1024


class Gateway:
    def __init__(self, options, recorder, tun):
        self.options = options
        self.recorder = recorder
        self.tun = tun
        self._server = None
        self._port = options.port
        self._sessions = self._load_sessions()  # webvpnc values handed out and not revoked
        self._revoked = set()           # webvpnc values a 401 answer took back
        self._forced_tunnel_status = []
        self._tunnels = []
        self._server_names = weakref.WeakKeyDictionary()
        self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._tls.load_cert_chain(options.cert, options.key)
        self._tls.sni_callback = self._note_server_name
        self._tls.sslobject_class = RecordMarkingSSLObject
        if tun is not None:
            asyncio.get_running_loop().add_reader(tun.fd, self._on_tun_readable)
            recorder.data["tun"] = {"name": tun.name, "packets_in": 0, "packets_out": 0,
                                    "dropped_without_tunnel": 0}

    def _note_server_name(self, ssl_object, server_name, _context):
        self._server_names[ssl_object] = server_name

    @property
    def port(self) -> int:
        return self._port

    async def start_listening(self) -> None:
        if self._server is not None:
            return
        self._server = await asyncio.start_server(
            self._serve, self.options.listen, self._port, reuse_address=True)
        self._port = self._server.sockets[0].getsockname()[1]
        self.recorder.data["listening"] = {"address": self.options.listen, "port": self._port,
                                           "accepting": True}
        self.recorder.changed()

    def stop_listening(self) -> None:
        if self._server is None:
            return
        self._server.close()
        self._server = None
        self.recorder.data["listening"]["accepting"] = False
        self.recorder.changed()

    def on_drop(self) -> None:
        self.recorder.count("drops")
        if self.options.refuse_after_drop:
            self.stop_listening()

    # One TCP connection.

    async def _serve(self, reader, writer) -> None:
        recorder = self.recorder
        recorder.count("tcp_connections")
        peer = writer.get_extra_info("peername")
        connection = {"id": recorder.data["counters"]["tcp_connections"],
                      "peer": f"{peer[0]}:{peer[1]}", "accepted_at": recorder.now(),
                      "sni": None, "tls": None, "requests": [], "tunnel": None,
                      "closed_at": None, "end": None}
        recorder.data["connections"].append(connection)
        try:
            await writer.start_tls(self._tls, ssl_handshake_timeout=_HANDSHAKE_TIMEOUT)
        except (ssl.SSLError, OSError, asyncio.TimeoutError) as e:
            connection["tls"] = f"failed: {e}"
            connection["end"] = "TLS handshake failed"
            connection["closed_at"] = recorder.now()
            recorder.count("tls_failures")
            writer.transport.abort()
            return
        connection["tls"] = "ok"
        connection["sni"] = self._server_names.pop(writer.get_extra_info("ssl_object"), None)
        recorder.count("tls_handshakes")
        try:
            connection["end"] = await Conversation(self, connection, reader, writer).run()
        except (ConnectionError, ssl.SSLError, OSError, asyncio.IncompleteReadError) as e:
            connection["end"] = f"connection error: {e}"
        finally:
            connection["closed_at"] = recorder.now()
            recorder.changed()
            if not writer.is_closing():
                writer.close()

    # The tunnel request.

    def tunnel_answer(self, token):
        """The status and headers for a CONNECT carrying the webvpnc value `token`."""
        options = self.options
        number = self.recorder.data["counters"]["tunnel_requests"]
        status = None
        if self._forced_tunnel_status:
            status = self._forced_tunnel_status.pop(0)
        elif options.tunnel_status and (not options.tunnel_status_on
                                        or number in options.tunnel_status_on):
            status = options.tunnel_status
        if status is None and token not in self._sessions:
            status = 401
        if status is not None:
            if status == 401 and token in self._sessions:
                self._sessions.discard(token)
                self._revoked.add(token)
                self._save_sessions()
            return status, []
        return 200, self._tunnel_headers()

    def _tunnel_headers(self) -> list:
        options = self.options
        headers = [("X-CSTP-Version", "1")]
        for name, value, form in (("X-CSTP-Address", options.address, options.address_header),
                                  ("X-CSTP-Netmask", options.netmask, options.netmask_header)):
            if form == "normal":
                headers.append((name, value))
            elif form == "lower-case":
                headers.append((name.lower(), value))
            if name == "X-CSTP-Address" and options.second_address:
                headers.append((name, options.second_address))
        headers += [("X-CSTP-DNS", server) for server in options.dns]
        headers += [("X-CSTP-MTU", "1400"), ("X-CSTP-Keepalive", "20"), ("X-CSTP-DPD", "30")]
        return headers

    def _load_sessions(self) -> set:
        path = self.options.sessions
        if not path or not os.path.exists(path):
            return set()
        with open(path) as f:
            return {line.strip() for line in f if line.strip()}

    def _save_sessions(self) -> None:
        path = self.options.sessions
        if not path:
            return
        with open(path + ".tmp", "w") as f:
            f.writelines(token + "\n" for token in sorted(self._sessions))
        os.replace(path + ".tmp", path)

    def is_revoked(self, token) -> bool:
        return token in self._revoked

    def holds_session(self, token) -> bool:
        return token in self._sessions

    def new_session(self) -> str:
        token = secrets.token_hex(16)
        self._sessions.add(token)
        self._save_sessions()
        return token

    async def run_tunnel(self, connection, reader, writer, records) -> str:
        self.recorder.count("tunnels")
        number = self.recorder.data["counters"]["tunnels"]
        tunnel = Tunnel(self, number, connection["id"], reader, writer, records)
        connection["tunnel"] = tunnel.record
        timed = [(delay, command) for only, delay, command in self.options.at
                 if only is None or only == number]
        self._tunnels.append(tunnel)
        try:
            await tunnel.run(timed)
        finally:
            self._tunnels.remove(tunnel)
        return f"tunnel ended: {tunnel.record['end']}"

    # The TUN device.

    def _on_tun_readable(self) -> None:
        tun_record = self.recorder.data["tun"]
        for packet in self.tun.read_packets():
            tun_record["packets_in"] += 1
            if self._tunnels:
                self._tunnels[-1].send_packet(packet)
            else:
                tun_record["dropped_without_tunnel"] += 1
        self.recorder.changed()

    def deliver_to_tun(self, packet: bytes):
        """Writes a packet from the client into the TUN device; returns a problem text or None."""
        if self.tun is None:
            return None
        try:
            self.tun.write_packet(packet)
        except OSError as e:
            return f"TUN device refused a packet: {e}"
        self.recorder.data["tun"]["packets_out"] += 1
        return None

    # Commands from standard input and from --at.

    async def execute(self, line: str, tunnel=None) -> str:
        try:
            result = await self._execute(line.split(), tunnel)
        except (ValueError, IndexError) as e:
            result = f"ERR {e}"
        self.recorder.data["commands"].append({"command": line.strip(), "result": result,
                                               "t": self.recorder.now()})
        self.recorder.changed()
        return result

    async def _execute(self, words: list, tunnel) -> str:
        if not words:
            return "ERR empty command"
        name, args = words[0], words[1:]
        if name == "stop-listening":
            self.stop_listening()
        elif name == "start-listening":
            await self.start_listening()
        elif name == "next-tunnel-status":
            self._forced_tunnel_status.append(int(args[0]))
        elif name == "flush":
            self.recorder.flush()
        elif name in TUNNEL_COMMANDS:
            tunnel = tunnel or (self._tunnels[-1] if self._tunnels else None)
            if tunnel is None or not tunnel.alive:
                return f"ERR {name}: no tunnel"
            if not TUNNEL_COMMANDS[name](tunnel, args):
                return f"ERR {name}: the tunnel has ended"
        else:
            return f"ERR unknown command {name}"
        return "OK " + " ".join(words)


def _payload(args, index: int, default: str = "") -> bytes:
    return bytes.fromhex(args[index] if len(args) > index else default)


def _drop(tunnel, args) -> bool:
    mode = args[0] if args else "reset"
    if mode not in DROP_MODES:
        raise ValueError(f"drop mode {mode} is not one of {', '.join(DROP_MODES)}")
    tunnel.drop(mode)
    return True


def _dpd(tunnel, args) -> bool:
    default = f"{len(tunnel.record['dpd']) + 1:08x}"
    return tunnel.send_dpd_request(_payload(args, 0, default))


def _frame(frame_type, what):
    return lambda tunnel, args: tunnel.send_raw(cstp.frame(frame_type, _payload(args, 0)), what)


TUNNEL_COMMANDS = {
    "dpd": _dpd,
    "keepalive": lambda tunnel, args: tunnel.send_keepalive(),
    "garbage": lambda tunnel, args: tunnel.send_raw(_payload(args, 0, _DEFAULT_GARBAGE),
                                                     "garbage"),
    "disconnect": _frame(cstp.DISCONNECT, "CSTP_DISCONNECT"),
    "terminate": _frame(cstp.TERMINATE, "CSTP_TERMINATE"),
    "data": _frame(cstp.DATA, "CSTP_DATA"),
    "frame": lambda tunnel, args: tunnel.send_raw(
        cstp.frame(int(args[0]), _payload(args, 1)), f"frame type {args[0]}"),
    "drop": _drop,
}


class Conversation:
    """The HTTP exchanges of one TLS connection, up to the tunnel."""

    def __init__(self, gateway: Gateway, connection: dict, reader, writer):
        self._gateway = gateway
        self._recorder = gateway.recorder
        self._options = gateway.options
        self._connection = connection
        self._reader = reader
        self._writer = writer
        self._expected_step = "init"
        self._cookies_set = {}   # what our Set-Cookie lines put into the client's jar

    def _violation(self, what: str) -> None:
        self._recorder.violation(self._connection["id"], what)

    async def run(self) -> str:
        while True:
            try:
                request = await read_request(self._reader)
            except BadRequest as e:
                self._violation(str(e))
                await self._send(400, body=b"")
                return f"bad request: {e}"
            if request is None:
                return "client closed the connection"
            entry = {"t": self._recorder.now(), "method": request.method, "path": request.path,
                     "version": request.version, "headers": request.headers,
                     "body": None if request.body is None else request.body.decode("utf-8", "replace"),
                     "cookies": request.cookies(), "answer": None}
            self._connection["requests"].append(entry)
            for what in request.violations:
                self._violation(what)
            self._check_host(request)
            self._check_cookies(request)
            token = request.cookies().get("webvpnc")
            if self._gateway.is_revoked(token):
                self._violation("webvpnc sent again after a 401 answer took it back")
            if self._options.answer_delay:
                await asyncio.sleep(self._options.answer_delay)
            route = (request.method, request.path)
            if route == ("POST", "/"):
                outcome = await self._init(entry, request, token)
            elif route == ("POST", "/auth"):
                outcome = await self._credential(entry, request)
            elif route == ("CONNECT", TUNNEL_PATH):
                outcome = await self._tunnel(entry, token)
            else:
                self._violation(f"unexpected request {request.method} {request.path}")
                entry["answer"] = 404
                outcome = await self._send(404, body=b"")
            if outcome is not None:
                return outcome

    def _check_host(self, request) -> None:
        host = request.header("Host") or ""
        name, _, port = host.rpartition(":")
        sni = self._connection["sni"]
        if port != str(self._gateway.port) or (sni is not None and name != sni):
            self._violation(f"Host {host!r} is not the server name {sni!r} and our port "
                            f"{self._gateway.port}")

    def _check_cookies(self, request) -> None:
        sent = request.cookies()
        for name, value in self._cookies_set.items():
            if sent.get(name) != value:
                self._violation(f"cookie {name} that we set is missing or changed")

    async def _send(self, status: int, headers=(), body: bytes = None, chunked: bool = False):
        self._writer.write(answer(status, _REASONS.get(status, "Status"), headers, body, chunked))
        await self._writer.drain()
        return None

    def _step(self, step: str) -> None:
        if self._expected_step != step:
            self._violation(f"login step {step} where {self._expected_step} was due")

    async def _send_endless(self, entry, shape: str, status: int, reason: str, headers=()):
        """Sends an --endless-answer of `shape` until the client goes away; ends the connection."""
        entry["answer"] = f"endless {shape}"
        record = {"shape": shape, "sent": 0, "end": None}
        self._connection["endless_answer"] = record
        self._writer.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF,
                                                         _ENDLESS_BUFFER)
        self._writer.transport.set_write_buffer_limits(high=_ENDLESS_BUFFER)
        start, filler = endless_answer(status, reason, headers, shape, _ENDLESS_BUFFER)
        # A TLS transport whose peer has gone may drop writes without an error; the end of what the
        # client sends says that it has gone.
        went_away = False
        try:
            self._writer.write(start)
            await self._writer.drain()
            while record["sent"] < MAX_ENDLESS_BYTES and not self._client_gone():
                self._writer.write(filler)
                await self._writer.drain()
                record["sent"] += len(filler)
                # Once the socket has failed, the transport drops writes and drain() returns without
                # giving the loop a turn: the loss is noted by a callback that must get to run.
                await asyncio.sleep(0)
        except (ConnectionError, ssl.SSLError, OSError):
            went_away = True
        went_away = went_away or self._client_gone()
        record["end"] = "client went away" if went_away else "cap reached"
        self._recorder.changed()
        return f"endless answer: {record['end']}"

    def _client_gone(self) -> bool:
        return self._writer.is_closing() or self._reader.at_eof()

    async def _login_answer(self, entry, step: str, spoil: str, body: bytes, headers=()):
        """Sends a login answer, spoiled as --login-answer asks; a string ends the connection."""
        shape = self._options.endless_answers.get(step)
        if shape is not None:
            return await self._send_endless(entry, shape, 200, "OK", headers)
        if spoil == "close":
            entry["answer"] = "closed"
            return "closed instead of answering a login request"
        status = 500 if spoil == "status-500" else 200
        entry["answer"] = status
        for name, value in headers:
            if name == "Set-Cookie":
                cookie_name, _, rest = value.partition("=")
                self._cookies_set[cookie_name] = rest.split(";")[0]
        headers = list(headers) + [("Connection", "keep-alive")]
        await self._send(status, headers, None if spoil == "no-body" else body,
                         self._options.chunked)
        return None

    async def _init(self, entry, request, token):
        self._recorder.count("login_starts")
        if self._gateway.holds_session(token):
            self._violation("login started although the client holds a webvpnc session")
        if self._expected_step not in ("init", "done"):
            self._violation(f"login started again where {self._expected_step} was due")
        if request.body != login.INIT_BODY:
            self._violation("init post differs from the config-auth init document")
        self._expected_step = "username"
        spoil = self._options.login_answers.get("init", "ok")
        context = ("Set-Cookie", f"webvpncontext={secrets.token_hex(8)}; path=/; Secure")
        return await self._login_answer(entry, "init", spoil, login.form_body("username", spoil),
                                        [context])

    async def _credential(self, entry, request):
        parsed = login.parse_credential(request.body or b"")
        if parsed is None:
            self._violation("auth post is neither the user-name nor the password document")
            entry["answer"] = 400
            return await self._send(400, body=b"")
        field, value, faults = parsed
        for fault in faults:
            self._violation(fault)
        self._step(field)
        self._connection[field] = value
        if field == "username":
            self._expected_step = "password"
            spoil = self._options.login_answers.get("username", "ok")
            return await self._login_answer(entry, field, spoil, login.form_body("password", spoil))
        self._expected_step = "done"
        spoil = self._options.login_answers.get("password", "ok")
        if spoil == "ok" and self._credentials_match():
            self._recorder.count("logins")
            cookie = ("Set-Cookie", f"webvpnc={self._gateway.new_session()}; path=/; Secure")
            return await self._login_answer(entry, field, spoil, login.SUCCESS_BODY, [cookie])
        self._recorder.count("failed_logins")
        return await self._login_answer(entry, field, spoil, login.FAILURE_BODY)

    def _credentials_match(self) -> bool:
        options = self._options
        return ((options.username is None or self._connection.get("username") == options.username)
                and (options.password is None
                     or self._connection.get("password") == options.password))

    async def _tunnel(self, entry, token):
        self._recorder.count("tunnel_requests")
        status, headers = self._gateway.tunnel_answer(token)
        entry["answer"] = status
        entry["answer_headers"] = headers
        if status != 200:
            return await self._send(status, [("Connection", "keep-alive")], b"")
        shape = self._options.endless_answers.get("tunnel")
        if shape is not None:
            return await self._send_endless(entry, shape, 200, "CONNECTED", headers)
        # Set before the answer leaves: the client's first record may arrive, and be read, as soon
        # as it has.
        records = RecordSplitter(self._writer.get_extra_info("ssl_object"))
        self._writer.write(answer(200, "CONNECTED", headers))
        await self._writer.drain()
        return await self._gateway.run_tunnel(self._connection, self._reader, self._writer,
                                              records)
