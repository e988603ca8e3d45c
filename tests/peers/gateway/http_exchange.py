"""The gateway's side of the HTTP/1.1 exchange: reading one request, writing one answer.

Requests are read as received and checked against what the client is meant to send: the request
line, then exactly "Host", "Connection: keep-alive", "Cookie" (only when it holds cookies) and
"Content-Length" (only with a body), in that order. Departures are returned as violations for
the record; the exchange itself goes on wherever it can.
"""

import asyncio
from dataclasses import dataclass, field

# The head is bounded by the stream reader's limit (64 KiB), the body here.
MAX_BODY = 1024 * 1024


class BadRequest(Exception):
    """The bytes received cannot be read as an HTTP request at all."""


@dataclass
class Request:
    method: str
    path: str
    version: str
    headers: list                      # [name, value] pairs in arrival order, names as sent
    body: bytes = None
    violations: list = field(default_factory=list)

    def header(self, name: str):
        """First value of the header with exactly this name, or None."""
        for key, value in self.headers:
            if key == name:
                return value
        return None

    def cookies(self) -> dict:
        return parse_cookie_line(self.header("Cookie") or "")


def parse_cookie_line(line: str) -> dict:
    cookies = {}
    for pair in line.split(";"):
        name, sep, value = pair.strip().partition("=")
        if sep:
            cookies[name] = value
    return cookies


async def read_request(reader: asyncio.StreamReader):
    """Reads one request; None when the client closed the connection between requests."""
    try:
        head = await reader.readuntil(b"\r\n\r\n")
    except asyncio.IncompleteReadError as e:
        if not e.partial:
            return None
        raise BadRequest(f"connection closed inside a request head ({len(e.partial)} bytes)")
    except asyncio.LimitOverrunError:
        raise BadRequest("request head too long")
    lines = head[:-4].decode("utf-8", "replace").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        raise BadRequest(f"malformed request line {lines[0]!r}")
    request = Request(method=parts[0], path=parts[1], version=parts[2], headers=[])
    for line in lines[1:]:
        name, sep, value = line.partition(":")
        if not sep:
            request.violations.append(f"header line without ':': {line!r}")
            continue
        if name != name.strip():
            request.violations.append(f"white space around header name {name!r}")
        request.headers.append([name.strip(), value.strip()])
    _check_head(request)
    length = request.header("Content-Length")
    if length is not None:
        if not length.isdigit() or int(length) > MAX_BODY:
            raise BadRequest(f"unusable Content-Length {length!r}")
        request.body = await reader.readexactly(int(length))
    return request


def _check_head(request: Request) -> None:
    complaints = request.violations
    if request.version != "HTTP/1.1":
        complaints.append(f"request version {request.version!r}, not HTTP/1.1")
    names = [name for name, _ in request.headers]
    expected = ["Host", "Connection"]
    if "Cookie" in names:
        expected.append("Cookie")
    if request.method == "POST":
        expected.append("Content-Length")
    if names != expected:
        complaints.append(f"header lines {names}, expected {expected}")
    if request.header("Connection") not in (None, "keep-alive"):
        complaints.append(f"Connection: {request.header('Connection')!r}")
    cookie = request.header("Cookie")
    if cookie is not None and not (cookie.endswith(";") and request.cookies()):
        complaints.append(f"Cookie line {cookie!r} is not 'name=value;' pairs ending in ';'")


def answer(status: int, reason: str, headers=(), body: bytes = None, chunked: bool = False) -> bytes:
    """One whole answer. Without a body no length is declared: the client must then read none."""
    lines = [f"HTTP/1.1 {status} {reason}"]
    lines += [f"{name}: {value}" for name, value in headers]
    payload = b""
    if body is not None and chunked:
        lines.append("Transfer-Encoding: chunked")
        payload = _chunked(body)
    elif body is not None:
        lines.append(f"Content-Length: {len(body)}")
        payload = body
    return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8") + payload


# Answers that never end (--endless-answer): what follows the header lines, then filler for ever.
ENDLESS_SHAPES = {
    "header-line": (b"X-Filler: ", b"h"),
    "huge-length": (b"Content-Length: 18446744073709551615\r\n\r\n", b"b"),
    "huge-chunk": (b"Transfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", b"c"),
}


def endless_answer(status: int, reason: str, headers, shape: str, filler_size: int):
    """The start of an endless answer of `shape`, and a piece of the filler that follows it."""
    lines = [f"HTTP/1.1 {status} {reason}"] + [f"{name}: {value}" for name, value in headers]
    start, filler = ENDLESS_SHAPES[shape]
    return ("\r\n".join(lines) + "\r\n").encode("utf-8") + start, filler * filler_size


def _chunked(body: bytes) -> bytes:
    # Several chunks of uneven size, so that a reader that stops after the first is caught.
    out = bytearray()
    position, size = 0, 7
    while position < len(body):
        piece = body[position:position + size]
        out += f"{len(piece):x}\r\n".encode("ascii") + piece + b"\r\n"
        position += len(piece)
        size = size * 3
    out += b"0\r\n\r\n"
    return bytes(out)
