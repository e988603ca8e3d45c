#!/usr/bin/env python3
"""Fake VPN gateway for tests: TLS, the config-auth login, the tunnel request and CSTP frames.

Written from the description of the gateway that the client talks to, not from the client's
code, so that it catches the client's misreadings. Python 3 standard library only (plus the
`ip` command when it runs a TUN device).

    fake_gateway.py --cert server.pem --key server.key --record record.json [options]

It prints one line "READY <port>" on standard output once it listens, then serves until
SIGTERM or SIGINT (on which it writes the record a last time and exits 0). Send standard error
to a file, not a pipe nobody reads.

What it does
------------
Each TCP connection gets a TLS handshake (certificate --cert, any server name), then HTTP/1.1
keep-alive exchanges on the same stream:
  POST "/"       the init document        -> 200, a username form with the two markers
                                             '<auth id="main">' and
                                             '<config-auth client="vpn" type="auth-request">',
                                             and Set-Cookie "webvpncontext"
  POST "/auth"   the user-name document   -> 200, a password form with the same markers
  POST "/auth"   the password document    -> 200 with '<auth id="success">' and Set-Cookie
                                             "webvpnc=<new session>" when the credentials
                                             match --username/--password (any, when unset);
                                             otherwise 200 with a failure message
  CONNECT "/CSCOSSLC/tunnel"              -> 200 "CONNECTED" with X-CSTP-Address,
                                             X-CSTP-Netmask, one X-CSTP-DNS per --dns and a few
                                             more X-CSTP headers, when the Cookie line holds a
                                             webvpnc session we handed out; else 401
After the 200 the stream carries CSTP frames: data frames from the client go into the TUN
device (with --tun), packets from the TUN device go to the newest live tunnel as data frames.
As real gateways do, it takes the client's side one TLS record at a time, each record exactly
one whole frame: any other record is a protocol error, logged on standard error and in
"violations", and ends the tunnel with a TLS close_notify. Its own frames go in records as they
happen to.

Options
-------
  --cert FILE, --key FILE       server certificate chain and key (PEM), e.g. from test_ca.py
  --listen ADDRESS              address to listen on (default 127.0.0.1)
  --port N                      port (default 0: any free port; see the READY line)
  --record FILE                 the JSON record (below); without it nothing is written
  --username NAME, --password PASSWORD
                                the only credentials accepted (default: any)
  --login-answer STEP=KIND      spoil one login answer (repeatable), STEP is init, username or
                                password. KIND for init and username: ok, no-main-marker,
                                no-request-marker, upper-case-markers, no-body (no length, so no
                                body), status-500 (markers present, status 500), close (close
                                the connection instead of answering). KIND for password: ok
                                (check credentials), fail (failure message), no-body,
                                status-500, close.
  --endless-answer STEP=SHAPE   answer one step (init, username, password or tunnel) with an
                                answer that never ends (repeatable): SHAPE header-line (a header
                                line without end), huge-length (Content-Length 2^64-1, then
                                body bytes) or huge-chunk (chunked, a first chunk of size
                                ffffffffffffffff, then its bytes). The gateway sends until the
                                client goes away (at most 16 MiB), then ends the connection
  --chunked                     send login answers with chunked transfer coding
  --tunnel-status CODE          answer CONNECT with CODE instead of 200 (401 also takes back
                                the session the request carried)
  --tunnel-status-on N[,M...]   only for the N-th (M-th...) CONNECT seen (1-based); default all
  --address VALUE               X-CSTP-Address value (default 198.51.100.2); any text, so a
                                non-IP value is just --address not-an-ip
  --netmask VALUE               X-CSTP-Netmask value (default 255.255.255.0)
  --dns VALUE                   an X-CSTP-DNS value (repeatable; default one, 198.51.100.53)
  --no-dns                      send no X-CSTP-DNS header
  --address-header FORM, --netmask-header FORM
                                normal, lower-case (header name in lower case) or missing
  --second-address VALUE        a second X-CSTP-Address line after the first
  --tun NAME                    create TUN device NAME (needs root: use it in a namespace)
  --tun-address CIDR            its address (default 198.51.100.1/24), the tunnel-side
                                address a client can ping through the tunnel
  --at [N@]SECONDS COMMAND...   run a command SECONDS after every tunnel starts, or only after
                                the N-th tunnel (1-based) starts (repeatable); e.g.
                                --at "2 drop", --at "1@0.5 dpd 01020304". Keep SECONDS
                                above 0: the client drops bytes that arrive together with the
                                tunnel answer, so a frame sent at once may never reach its pump
  --answer-delay SECONDS        wait that long before answering each login or tunnel request,
                                so that a test can act while the client waits for an answer
  --sessions FILE               keep the webvpnc sessions handed out in FILE: read at start,
                                rewritten on every change, so that a gateway started again after
                                it was killed still honours them, as a gateway does whose process
                                for one session died while the rest of it lives on
  --drop-after-frames N         drop (reset) a tunnel once it has received N frames
  --refuse-after-drop           stop listening once the gateway dropped a tunnel (connections
                                are refused until "start-listening")

Commands (one per line on standard input, or with --at)
-------------------------------------------------------
Each stdin command is answered on standard output with "OK <command>" or "ERR <reason>" once it
has been handed to the connection. Tunnel commands act on the newest live tunnel.
  dpd [HEX]               DPD-REQ (type 3) with that payload (default: 8 hex digits counting
                          the tunnel's requests); the answer is recorded
  keepalive               CSTP_KEEPALIVE (type 7); the answer is counted
  garbage [HEX]           raw bytes that begin no frame (default 00ff5354460201)
  disconnect [HEX]        CSTP_DISCONNECT (type 5)
  terminate               CSTP_TERMINATE (type 9)
  data HEX                a data frame with that payload
  frame TYPE [HEX]        any frame type with that payload
  drop [MODE]             end the connection: reset (TCP RST, default), close (TCP close
                          without TLS close_notify) or tls-close (close_notify, then close)
  stop-listening          close the listening socket (new connections are refused)
  start-listening         listen again on the same port
  next-tunnel-status CODE the next CONNECT is answered CODE (queued, one per command)
  flush                   write the record now

Record (JSON, rewritten whole through a rename within ~10 ms of every change)
-----------------------------------------------------------------------------
{
 "listening": {"address": "127.0.0.1", "port": 4443, "accepting": true},
 "counters": {"tcp_connections", "tls_handshakes", "tls_failures", "login_starts" (POST /),
              "logins" (sessions handed out), "failed_logins", "tunnel_requests" (CONNECTs),
              "tunnels" (CONNECTs answered 200), "drops"},
 "connections": [{
   "id": 1, "peer": "192.0.2.2:40512", "accepted_at": 0.41, "closed_at": 2.5 or null,
   "sni": "gw.test" or null, "tls": "ok" or "failed: <reason>",
   "endless_answer": {"shape", "sent" (filler bytes the client took, give or take the socket
                      buffers), "end" ("client went away" or "cap reached")}, only after one,
   "end": why the connection ended,
   "username": ..., "password": ... (unescaped, as received),
   "requests": [{"t", "method", "path", "version", "headers": [[name, value], ...],
                 "body": text or null, "cookies": {name: value}, "answer": status or "closed",
                 "answer_headers": [[name, value], ...] (CONNECT only)}],
   "tunnel": null or {
     "id": 1, "started_at", "ended_at", "end",
     "frames_in": {"<type>": count}, "data_in": {"frames", "bytes"},
     "data_out": {"frames", "bytes", "dropped"},
     "control_frames": [{"type", "payload" (hex), "t"}]   every non-data frame received,
     "data_samples": ["hex", ...]                         first data frames received,
     "dpd": [{"request", "sent_at", "answer" (hex or null), "answered_at"}],
     "keepalive": {"sent", "answered"},
     "sent": [{"what", "t"}]                             every command frame we sent,
     "records_in": TLS records received in the tunnel}}],
 "violations": [{"connection", "what", "t"}]   everything the client did that it must not:
     wrong request line or header set/order, Cookie line not ending in ";", init or
     credential documents not exact, unescaped "&"/"<", a cookie we set on this connection
     missing from a later request on it, login steps out of order, a login
     while holding a webvpnc session, a webvpnc sent after 401 took it back, Host not
     "<server name>:<port>", a TLS record in the tunnel that is not exactly one whole frame
     ("protocol error: ..."; it ends the tunnel), frame types a client never sends, data
     frames that are not one whole IP packet, unanswered or wrong DPD/keep-alive answers,
 "commands": [{"command", "result", "t"}],
 "tun": null or {"name", "packets_in", "packets_out", "dropped_without_tunnel"}
}
A clean client run leaves "violations" empty.
"""

import argparse
import asyncio
import signal
import sys
import threading

sys.dont_write_bytecode = True

from gateway import login  # noqa: E402
from gateway.http_exchange import ENDLESS_SHAPES  # noqa: E402
from gateway.record import Recorder  # noqa: E402
from gateway.server import Gateway  # noqa: E402
from gateway.tun import TunDevice  # noqa: E402

_HEADER_FORMS = ("normal", "lower-case", "missing")


def _login_answer(text: str):
    step, _, kind = text.partition("=")
    kinds = {"init": login.FORM_ANSWERS, "username": login.FORM_ANSWERS,
             "password": login.PASSWORD_ANSWERS}
    if step not in kinds or kind not in kinds[step]:
        raise argparse.ArgumentTypeError(
            f"{text!r}: expected init|username=({'|'.join(login.FORM_ANSWERS)}) or "
            f"password=({'|'.join(login.PASSWORD_ANSWERS)})")
    return step, kind


def _endless_answer(text: str):
    step, _, shape = text.partition("=")
    if step not in ("init", "username", "password", "tunnel") or shape not in ENDLESS_SHAPES:
        raise argparse.ArgumentTypeError(
            f"{text!r}: expected (init|username|password|tunnel)=({'|'.join(ENDLESS_SHAPES)})")
    return step, shape


def _timed_command(text: str):
    when, _, command = text.strip().partition(" ")
    only, _, seconds = when.rpartition("@")
    try:
        return (int(only) if only else None), float(seconds), command.strip()
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r}: expected '[N@]SECONDS COMMAND'")


def _numbers(text: str):
    return {int(n) for n in text.split(",")}


def parse_options(argv):
    parser = argparse.ArgumentParser(description="Fake VPN gateway for tests (see the file's top).")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--listen", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--record")
    parser.add_argument("--username")
    parser.add_argument("--password")
    parser.add_argument("--login-answer", type=_login_answer, action="append", default=[])
    parser.add_argument("--endless-answer", type=_endless_answer, action="append", default=[])
    parser.add_argument("--chunked", action="store_true")
    parser.add_argument("--tunnel-status", type=int)
    parser.add_argument("--tunnel-status-on", type=_numbers, default=set())
    parser.add_argument("--address", default="198.51.100.2")
    parser.add_argument("--netmask", default="255.255.255.0")
    parser.add_argument("--dns", action="append")
    parser.add_argument("--no-dns", action="store_true")
    parser.add_argument("--address-header", choices=_HEADER_FORMS, default="normal")
    parser.add_argument("--netmask-header", choices=_HEADER_FORMS, default="normal")
    parser.add_argument("--second-address")
    parser.add_argument("--tun")
    parser.add_argument("--tun-address", default="198.51.100.1/24")
    parser.add_argument("--at", type=_timed_command, action="append", default=[])
    parser.add_argument("--answer-delay", type=float, default=0.0)
    parser.add_argument("--sessions")
    parser.add_argument("--drop-after-frames", type=int, default=0)
    parser.add_argument("--refuse-after-drop", action="store_true")
    options = parser.parse_args(argv)
    options.login_answers = dict(options.login_answer)
    options.endless_answers = dict(options.endless_answer)
    if options.no_dns:
        options.dns = []
    elif options.dns is None:
        options.dns = ["198.51.100.53"]
    return options


def _read_commands(gateway: Gateway, loop) -> None:
    for line in sys.stdin:
        if line.strip():
            result = asyncio.run_coroutine_threadsafe(gateway.execute(line), loop).result()
            print(result, flush=True)


async def serve(options) -> None:
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signal_number, stop.set)
    recorder = Recorder(options.record, loop)
    tun = TunDevice(options.tun, options.tun_address) if options.tun else None
    try:
        gateway = Gateway(options, recorder, tun)
        await gateway.start_listening()
        recorder.flush()
        print(f"READY {gateway.port}", flush=True)
        threading.Thread(target=_read_commands, args=(gateway, loop), daemon=True).start()
        await stop.wait()
        gateway.stop_listening()
    finally:
        recorder.flush()
        if tun is not None:
            tun.close()


def main(argv) -> int:
    asyncio.run(serve(parse_options(argv)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
