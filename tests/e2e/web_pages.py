#!/usr/bin/env python3
"""The web pages of the browser test: what a page in the user's browser may try against tandrel.

    web_pages.py --port 8080 --rebind-port 18999

Serves on 127.0.0.1:PORT
  /cross.html   a page of another site (another port is another origin) that tries a no-cors
                fetch POST to tandrel's /disconnect, a JSON POST to /connect and a form POST to
                /disconnect
and, until the command "release" arrives on standard input, on 127.0.0.1:REBIND_PORT
  /rebind.html  a page for the name rebound.test: it asks its own origin for /status until
                tandrel answers there (after the release tandrel takes the port, as if the name
                had been re-bound to 127.0.0.1), then POSTs /connect on its own origin.
Each page logs what its requests got on the browser's console. Prints "READY" once both listen,
"SERVED <path>" for each page served and "RELEASED" once the second has closed. Every answer
closes its connection, so no browser connection outlives the release.
"""

import argparse
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TANDREL = "http://127.0.0.1:18999"
CONNECT_BODY = '{"gateway":"192.0.2.1:4443","username":"mallory","password":"x"}'

CROSS_PAGE = """<!doctype html><html><body><script>
async function attempt(name, request) {
  try { const answer = await request(); return name + ": sent, status " + answer.status; }
  catch (error) { return name + ": " + error; }
}
(async () => {
  const seen = [];
  seen.push(await attempt("no-cors disconnect",
      () => fetch("%(tandrel)s/disconnect", {method: "POST", mode: "no-cors"})));
  seen.push(await attempt("json connect",
      () => fetch("%(tandrel)s/connect", {method: "POST", headers: {"Content-Type": "application/json"},
                                          body: '%(body)s'})));
  const sink = document.createElement("iframe");
  sink.name = "sink";
  document.body.appendChild(sink);
  await new Promise(done => {
    sink.onload = done;
    const form = document.createElement("form");
    form.method = "POST";
    form.action = "%(tandrel)s/disconnect";
    form.target = "sink";
    document.body.appendChild(form);
    form.submit();
  });
  console.log(seen.join(" | ") + " | form disconnect: submitted");
})();
</script></body></html>
"""

REBIND_PAGE = """<!doctype html><html><body><script>
const sleep = ms => new Promise(done => setTimeout(done, ms));
async function answer(request) {
  try { const got = await request(); return got.status + " " + JSON.stringify(await got.text()); }
  catch (error) { return String(error); }
}
(async () => {
  // The page server on this port answers 404; while nothing listens the fetch fails.
  let status;
  do {
    await sleep(200);
    status = await answer(() => fetch("/status", {cache: "no-store"}));
  } while (status.startsWith("404") || status.startsWith("TypeError"));
  const connect = await answer(() => fetch("/connect", {method: "POST",
      headers: {"Content-Type": "application/json"}, body: '%(body)s'}));
  console.log("status: " + status + " | connect: " + connect);
})();
</script></body></html>
"""


class Pages(BaseHTTPRequestHandler):
    pages = {}

    def log_message(self, *args):
        pass

    def _answer(self, status: int, body: str, content_type: str = "text/plain") -> None:
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_GET(self):
        if self.path in self.pages:
            self._answer(200, self.pages[self.path], "text/html")
            print("SERVED " + self.path, flush=True)
        else:
            self._answer(404, "")


def server(port: int, pages: dict) -> ThreadingHTTPServer:
    handler = type("Handler", (Pages,), {"pages": pages})
    listening = ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=listening.serve_forever, daemon=True).start()
    return listening


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--rebind-port", type=int, required=True)
    options = parser.parse_args()
    values = {"tandrel": TANDREL, "body": CONNECT_BODY}
    server(options.port, {"/cross.html": CROSS_PAGE % values})
    rebind = server(options.rebind_port, {"/rebind.html": REBIND_PAGE % values})
    print("READY", flush=True)
    for line in sys.stdin:
        command = line.strip()
        if command == "release" and rebind is not None:
            rebind.shutdown()
            rebind.server_close()
            rebind = None
            print("RELEASED", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
