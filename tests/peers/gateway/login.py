"""The three config-auth login exchanges: what the client must post, and what we answer.

The client posts an init document to "/", then its user name and its password to "/auth", each
in a fixed XML document with "&" and "<" escaped. Our answers to the first two carry the
markers the client looks for ('<auth id="main">' and the auth-request config-auth tag); the
answer to the password carries '<auth id="success">' or a failure message.
"""

_PROLOGUE = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE config-auth SYSTEM "config-auth.dtd">',
    '<config-auth client="vpn" type="init">',
    '<version who="vpn">v0.1</version>',
]

INIT_BODY = "\r\n".join(_PROLOGUE + ["</config-auth>"]).encode("utf-8")

MAIN_MARKER = '<auth id="main">'
REQUEST_MARKER = '<config-auth client="vpn" type="auth-request">'
SUCCESS_MARKER = '<auth id="success">'

# How an answer to the init or user-name post may be spoiled (--login-answer).
FORM_ANSWERS = ("ok", "no-main-marker", "no-request-marker", "upper-case-markers",
                "no-body", "status-500", "close")
# How the answer to the password post may be spoiled; "ok" checks the credentials.
PASSWORD_ANSWERS = ("ok", "fail", "no-body", "status-500", "close")


def credential_body(field: str, escaped_value: str) -> bytes:
    """The post the client sends for one credential, its value already escaped."""
    lines = _PROLOGUE + [f"<auth><{field}>{escaped_value}</{field}></auth>", "</config-auth>"]
    return "\r\n".join(lines).encode("utf-8")


def parse_credential(body: bytes):
    """Returns (field, value, violations) for a user-name or password post, or None.

    `value` is unescaped; violations name characters that should have been escaped.
    """
    text = body.decode("utf-8", "replace")
    for field in ("username", "password"):
        head = "\r\n".join(_PROLOGUE + [f"<auth><{field}>"])
        tail = "\r\n".join([f"</{field}></auth>", "</config-auth>"])
        if text.startswith(head) and text.endswith(tail) and len(text) >= len(head) + len(tail):
            escaped = text[len(head):len(text) - len(tail)]
            return field, _unescape(escaped), _escaping_faults(escaped)
    return None


def _unescape(text: str) -> str:
    return text.replace("&lt;", "<").replace("&amp;", "&")


def _escaping_faults(escaped: str) -> list:
    faults = []
    if "<" in escaped:
        faults.append("unescaped '<' in a credential")
    rest = escaped.replace("&amp;", "").replace("&lt;", "")
    if "&" in rest:
        faults.append("unescaped '&' in a credential")
    return faults


def form_body(field: str, spoil: str = "ok") -> bytes:
    """The auth-request form that asks for `field`, possibly without its markers."""
    main, request = MAIN_MARKER, REQUEST_MARKER
    if spoil == "no-main-marker":
        main = '<auth id="other">'
    elif spoil == "no-request-marker":
        request = '<config-auth client="vpn" type="complete">'
    elif spoil == "upper-case-markers":
        main, request = main.upper(), request.upper()
    label = "Username:" if field == "username" else "Password:"
    kind = "text" if field == "username" else "password"
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        request,
        main,
        "<title>Login</title>",
        f"<message>Please enter your {field}.</message>",
        '<form method="post" action="/auth">',
        f'<input type="{kind}" name="{field}" label="{label}"></input>',
        "</form>",
        "</auth>",
        "</config-auth>",
    ]
    return "\r\n".join(lines).encode("utf-8")


SUCCESS_BODY = "\r\n".join([
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<config-auth client="vpn" type="complete">',
    SUCCESS_MARKER,
    "<message>Success</message>",
    "</auth>",
    "</config-auth>",
]).encode("utf-8")

FAILURE_BODY = "\r\n".join([
    '<?xml version="1.0" encoding="UTF-8"?>',
    REQUEST_MARKER,
    MAIN_MARKER,
    '<error id="98">Login failed.</error>',
    "</auth>",
    "</config-auth>",
]).encode("utf-8")
