"""The desktop host's window as a screen reader sees it: its controls found by their accessible
names over AT-SPI and used through their "Press" action, as a user of assistive technology would.

Needs a session bus (the accessibility bus is started on it) and the host started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Debian's pyatspi lives under /usr/bin/python3.
"""

import subprocess
import time

import pyatspi


class NotFound(AssertionError):
    pass


class AccessibleApp:
    def __init__(self, application_name: str, timeout: float = 30):
        self.name = application_name
        self.root = None
        deadline = time.monotonic() + timeout
        while self.root is None and time.monotonic() < deadline:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == application_name:
                    self.root = app
                    break
            else:
                time.sleep(0.3)
        if self.root is None:
            raise NotFound(f"no accessible application named {application_name!r}")

    @staticmethod
    def _showing(node) -> bool:
        try:
            return node.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:  # an object that went away while we walked
            return False

    def _walk(self, node):
        try:
            children = list(node)
        except Exception:
            return
        for child in children:
            if child is None:
                continue
            yield child
            yield from self._walk(child)

    def controls(self):
        """(role, name) of every control shown now; for failure messages."""
        return [(n.getRoleName(), n.name) for n in self._walk(self.root) if n.name and self._showing(n)]

    def find(self, name: str, role: str = None, timeout: float = 15, partial: bool = False):
        """The shown control with this accessible name (or one that holds it, when partial) and
        role, waiting for it to appear."""
        deadline = time.monotonic() + timeout
        while True:
            for node in self._walk(self.root):
                try:
                    if (name in node.name if partial else node.name == name) and (role is None or node.getRoleName() == role) and self._showing(node):
                        return node
                except Exception:
                    continue
            if time.monotonic() > deadline:
                raise NotFound(f"no shown control {name!r} ({role}); shown: {self.controls()}")
            time.sleep(0.3)

    def shown(self, name: str, role: str = None, timeout: float = 15) -> bool:
        try:
            self.find(name, role, timeout)
            return True
        except NotFound:
            return False

    def press(self, name: str, role: str = None, timeout: float = 15):
        node = self.find(name, role, timeout)
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "click", "Toggle", "toggle"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        raise NotFound(f"{name!r} offers no press action, only {names}")

    def click(self, name: str, role: str = None, timeout: float = 15):
        """A real pointer click in the middle of the control (X test events through xdotool)."""
        self._click_node(self.find(name, role, timeout))

    def click_last(self, name: str):
        """Clicks the last shown control of that name, in the order of the accessible tree."""
        nodes = [n for n in self._walk(self.root) if n.name == name and self._showing(n)]
        if not nodes:
            raise NotFound(f"no shown control {name!r}; shown: {self.controls()}")
        self._click_node(nodes[-1])

    @staticmethod
    def wait_for_state(node, state, timeout: float = 15):
        """Waits until the control is in that state (focused, selected, ...)."""
        deadline = time.monotonic() + timeout
        while not node.getState().contains(state):
            if time.monotonic() > deadline:
                raise NotFound(f"{node.name!r} never came into {state}")
            time.sleep(0.05)

    @staticmethod
    def wait_at_rest(node, timeout: float = 15):
        """Waits until the control stands still on the screen: the page that holds it has slid in."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            now = (box.x, box.y, box.width, box.height)
            if now == last:
                return
            if time.monotonic() > deadline:
                raise NotFound(f"{node.name!r} kept moving")
            last = now
            time.sleep(0.1)

    @staticmethod
    def _click_node(node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)

    def type_into(self, name: str, text: str, timeout: float = 15):
        """Clicks into the text field and types, key by key, as a user does (Qt Quick's fields
        offer no editable-text interface to set their content directly)."""
        field = self.find(name, timeout=timeout)
        self._click_node(field)
        self.wait_for_state(field, pyatspi.STATE_FOCUSED, timeout)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def text_of(self, node) -> str:
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.name
