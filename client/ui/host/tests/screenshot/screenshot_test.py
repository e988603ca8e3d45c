#!/usr/bin/env python3
"""Starts the desktop host on an X server of its own (Xvfb), waits until its window is shown,
saves a screenshot of the window and checks that the Chinese text inside the given region of the
window comes out as glyphs and not as empty boxes (the shape that a font without the characters
leaves).

With --private-home the host runs with a home and XDG folders of its own, without a session bus
(so nothing of the user's own settings or credentials is read), and each --data-file is written
into its data folder first.

It needs Xvfb, xwininfo and xprop (x11-utils) and ImageMagick."""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

WINDOW_TITLE = "halvane"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def run(*command, binary=False):
    result = subprocess.run(command, capture_output=True, check=False)
    return result.returncode, (result.stdout if binary else result.stdout.decode(errors="replace"))


def shown_window():
    """The host's window as {id, x, y, width, height} once it is viewable, else None. Qt may keep
    other windows of the same title (unmapped helpers), so every one of that name is asked."""
    code, tree = run("xwininfo", "-root", "-children")
    if code != 0:
        return None
    for window_id in re.findall(r"(0x[0-9a-f]+) \"" + re.escape(WINDOW_TITLE) + r"\"", tree):
        code, out = run("xwininfo", "-id", window_id)
        if code != 0 or "Map State: IsViewable" not in out:
            continue
        number = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return {
            "id": window_id,
            "x": number("Absolute upper-left X"),
            "y": number("Absolute upper-left Y"),
            "width": number("Width"),
            "height": number("Height"),
        }
    return None


def gray_pixels(image_args):
    """A grey-scale image from ImageMagick arguments as (width, height, bytes)."""
    code, data = run("convert", *image_args, "-colorspace", "Gray", "-depth", "8", "pgm:-", binary=True)
    if code != 0:
        raise RuntimeError("convert failed: " + " ".join(image_args))
    header = data.split(maxsplit=4)  # P5, width, height, maximum, pixels
    width, height = int(header[1]), int(header[2])
    return width, height, header[4][: width * height]


def classify_text(width, height, pixels):
    """'glyphs', 'boxes' or 'blank' for dark text on a light background; 'blank' too for a region
    that is dark all over, as a window is before its first frame reaches the screen.

    An empty box is ink along its edges only: each column of the text is either inked over
    (nearly) the full text height or only at the top and bottom. Strokes of real characters
    cover every share of the height in between."""
    ink = [[pixels[y * width + x] < 128 for x in range(width)] for y in range(height)]
    rows = [y for y in range(height) if any(ink[y])]
    if not rows or sum(map(sum, ink)) > 0.95 * width * height:
        return "blank"
    top, bottom = rows[0], rows[-1]
    text_height = bottom - top + 1
    counts = [sum(ink[y][x] for y in range(top, bottom + 1)) for x in range(width)]
    inked = [c for c in counts if c > 0]
    partial = [c for c in inked if 0.15 * text_height < c < 0.85 * text_height]
    return "glyphs" if len(partial) > 0.3 * len(inked) else "boxes"


def check_classifier(scratch):
    """The classifier must tell real characters from empty boxes, or the test proves nothing."""
    boxes = os.path.join(scratch, "boxes.png")
    draw = " ".join(f"rectangle {10 + i * 60},10 {60 + i * 60},70" for i in range(6))
    run("convert", "-size", "380x80", "xc:white", "-fill", "none", "-stroke", "black", "-strokewidth", "3",
        "-draw", draw, boxes)
    glyphs = os.path.join(scratch, "glyphs.png")
    run("convert", "-background", "white", "-fill", "black", "-font", NOTO_CJK, "-pointsize", "48",
        "label:中文显示测试", glyphs)
    verdicts = {name: classify_text(*gray_pixels([path])) for name, path in (("boxes", boxes), ("glyphs", glyphs))}
    if verdicts != {"boxes": "boxes", "glyphs": "glyphs"}:
        raise RuntimeError(f"the text classifier is broken: {verdicts}")


class VirtualDisplay:
    """An Xvfb server on a display number of its own. Each number is claimed the way X servers
    claim one, through its lock file, which every other server started here or by xvfb-run honours,
    also from inside another network namespace (the tour), where the abstract X sockets of this one
    are out of sight. A server that finds its number taken ends at once, and the next one is tried.
    Readiness is the server's own signal: started with SIGUSR1 ignored, Xvfb sends it to its parent
    once it accepts connections.

    The server never resets: by default it resets whenever its last client leaves, and a client
    that connects during a reset is refused. The tests poll the screen with short-lived clients
    (xwininfo, import) while the host is still starting, so the host's own first connection could
    fall into such a reset and fail with "could not connect to display"."""

    FIRST_NUMBER = 20
    ATTEMPTS = 200
    START_TIMEOUT = 30

    def __enter__(self):
        ready = []
        # Handled for as long as the server runs: its default action would end this process.
        self.previous_handler = signal.signal(signal.SIGUSR1, lambda *_: ready.append(True))
        for number in range(self.FIRST_NUMBER, self.FIRST_NUMBER + self.ATTEMPTS):
            self.server = subprocess.Popen(
                ["Xvfb", f":{number}", "-noreset", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                preexec_fn=lambda: signal.signal(signal.SIGUSR1, signal.SIG_IGN),
                stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + self.START_TIMEOUT
            while not ready and self.server.poll() is None and time.monotonic() < deadline:
                time.sleep(0.02)
            if ready:
                os.environ["DISPLAY"] = f":{number}"
                return self
            self.stop_server()
        signal.signal(signal.SIGUSR1, self.previous_handler)
        raise RuntimeError("Xvfb did not start on any free display number")

    def __exit__(self, *_):
        self.stop_server()
        signal.signal(signal.SIGUSR1, self.previous_handler)

    def stop_server(self):
        self.server.terminate()
        self.server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True, help="the halvane program, with data/app.so beside it")
    parser.add_argument("--output", required=True, help="where the screenshot of the window goes")
    parser.add_argument("--text-region", required=True,
                        help="x,y,width,height inside the window where Chinese text is shown")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--private-home", action="store_true",
                        help="run the host with a fresh home, XDG folders and no session bus")
    parser.add_argument("--data-file", action="append", default=[], metavar="PATH=CONTENT",
                        help="with --private-home: a file to write under the data folder first")
    options = parser.parse_args()
    rx, ry, rw, rh = (int(v) for v in options.text_region.split(","))

    scratch = tempfile.mkdtemp(prefix="halvane_screenshot_")
    check_classifier(scratch)
    with VirtualDisplay():
        return check_host(options, (rx, ry, rw, rh), scratch)


def private_home(scratch, data_files):
    """Environment entries for a home of the host's own, with the given data files written."""
    home = os.path.join(scratch, "home")
    folders = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
               "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
               "XDG_RUNTIME_DIR": os.path.join(home, "runtime")}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700, exist_ok=True)
    for entry in data_files:
        relative, _, content = entry.partition("=")
        path = os.path.join(folders["XDG_DATA_HOME"], relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)
    # A bus address where nothing listens: no session bus is started on the host's behalf, and
    # the credential store reads as empty.
    folders["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
    return folders


def check_host(options, region, scratch):
    rx, ry, rw, rh = region
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb")
    if options.private_home:
        environment.update(private_home(scratch, options.data_file))
    host = subprocess.Popen([options.host], env=environment)
    try:
        deadline = time.monotonic() + options.timeout
        window = None
        verdict = "blank"
        screen = os.path.join(scratch, "screen.png")
        while time.monotonic() < deadline and host.poll() is None:
            window = window or shown_window()
            if window:
                run("import", "-window", "root", screen)
                crop = f"{rw}x{rh}+{window['x'] + rx}+{window['y'] + ry}"
                verdict = classify_text(*gray_pixels([screen, "-crop", crop, "+repage"]))
                if verdict != "blank":
                    break
            time.sleep(0.2)

        if host.poll() is not None:
            print(f"halvane ended early with exit code {host.returncode}")
            return 1
        if window is None:
            print("the window of halvane was never shown")
            return 1

        os.makedirs(os.path.dirname(os.path.abspath(options.output)), exist_ok=True)
        window_crop = f"{window['width']}x{window['height']}+{window['x']}+{window['y']}"
        run("convert", screen, "-crop", window_crop, "+repage", options.output)
        print(f"screenshot of the window: {options.output}")

        _, variant = run("xprop", "-id", window["id"], "_GTK_THEME_VARIANT")
        print(f"window: {window}, theme variant: {variant.strip()}")
        if '"light"' not in variant and '"dark"' not in variant:
            print("the window carries no theme variant for its title bar")
            return 1
        if verdict != "glyphs":
            print(f"the Chinese text came out as {verdict}, not as glyphs")
            return 1
        print("the window is shown and its Chinese text is drawn as glyphs")
        return 0
    finally:
        if host.poll() is None:
            host.send_signal(signal.SIGTERM)
            try:
                host.wait(timeout=10)
            except subprocess.TimeoutExpired:
                host.kill()
                host.wait()


if __name__ == "__main__":
    sys.exit(main())
