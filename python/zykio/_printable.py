"""Names and paths in messages: the one escaping rule of the library, the tools and zykhost
(docs/file-format.md, "Names in messages")."""

_NAMED = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}


def printable(data):
    """The bytes (or text) as a message shows them: \\n \\r \\t as backslash and letter, the
    other C0 controls, DEL and every byte that is not part of well-formed UTF-8 as \\xHH
    (upper-case hex), the C1 controls U+0080..U+009F as \\u0080..\\u009F; every other
    character kept, so UTF-8 names read as typed."""
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    # Python's UTF-8 decoder refuses what the rule calls ill-formed (overlong forms,
    # surrogates, code points past U+10FFFF); surrogateescape keeps each such byte as
    # U+DC80..U+DCFF.
    out = []
    for c in data.decode("utf-8", "surrogateescape"):
        code = ord(c)
        if c in _NAMED:
            out.append(_NAMED[c])
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02X" % code)
        elif 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02X" % (code - 0xDC00))
        elif 0x80 <= code <= 0x9F:
            out.append("\\u%04X" % code)
        else:
            out.append(c)
    return "".join(out)
