#!/usr/bin/env python3
"""Writes sample.ans: a small piece of ANSI art of our own, three pages long, for `make run`.

It uses colours (normal and bright), box drawing, the shade blocks, and a few cursor moves, so
that a playback shows every kind of drawing the viewer does.
"""

import os
import sys

ESC = b"\x1b["
CRLF = b"\r\n"


def sgr(*params):
    return ESC + b";".join(str(p).encode() for p in params) + b"m"


def row(*parts):
    return b"".join(parts) + sgr(0) + CRLF


def box(width, title, fg, bg):
    """A double-lined box with a centred title, three rows high."""
    inner = width - 2
    pad = inner - len(title)
    left = pad // 2
    top = sgr(1, fg, bg) + b"\xc9" + b"\xcd" * inner + b"\xbb"
    mid = sgr(1, fg, bg) + b"\xba" + b" " * left + sgr(1, 37, bg) + title.encode() + \
        sgr(1, fg, bg) + b" " * (pad - left) + b"\xba"
    bottom = sgr(1, fg, bg) + b"\xc8" + b"\xcd" * inner + b"\xbc"
    return [row(b"  ", top), row(b"  ", mid), row(b"  ", bottom)]


def shade_bar(fg, bg, width=76):
    """Light, medium and dark shade, then full blocks, in one colour pair."""
    quarter = width // 4
    return row(b"  ", sgr(0, fg, bg), b"\xb0" * quarter, b"\xb1" * quarter, b"\xb2" * quarter,
               b"\xdb" * (width - 3 * quarter))


def rainbow():
    out = []
    for bright in (0, 1):
        parts = [b"  "]
        for colour in range(31, 38):
            parts.append(sgr(bright, colour) + b"\xdb" * 10)
        parts.append(sgr(bright, 37) + b"\xdb" * 6)
        out.append(row(*parts))
    return out


def checker(rows, width=76):
    out = []
    for y in range(rows):
        parts = [b"  "]
        for x in range(width // 4):
            colour = 41 + (x + y) % 6
            parts.append(sgr(0, 30, colour) + (b"\xdc\xdf" if (x + y) % 2 else b"\xdf\xdc") * 2)
        out.append(row(*parts))
    return out


def cursor_moves():
    """Text placed by cursor commands: forward moves, save and restore, up and down."""
    out = []
    out.append(row(sgr(1, 36), b"  Cursor moves:", ESC + b"10C", sgr(1, 33), b"ten to the right",
                   ESC + b"s", ESC + b"5C", sgr(1, 35), b"saved+5", ESC + b"u", ESC + b"1B",
                   sgr(0, 32), b"below the saved spot", ESC + b"1A"))
    out.append(CRLF)
    return out


def text_block(lines, fg):
    return [row(b"    ", sgr(0, fg), line.encode()) for line in lines]


def page(number):
    rows = []
    rows += box(76, f"Tapestra sample art - page {number} of 3", 34 + number % 3, 40)
    rows.append(CRLF)
    if number == 1:
        rows += rainbow()
        rows.append(CRLF)
        for fg, bg in ((31, 41), (32, 42), (33, 43), (34, 44), (35, 45), (36, 46)):
            rows.append(shade_bar(fg, bg))
        rows.append(CRLF)
        rows += text_block(["This file was written by examples/make-sample.py.",
                            "Each page shows a different part of what the viewer draws:",
                            "colours, shades, box drawing and cursor commands."], 37)
        rows.append(CRLF)
        rows += cursor_moves()
    elif number == 2:
        rows += checker(8)
        rows.append(CRLF)
        rows += text_block(["Half blocks in two colours make a checkerboard.",
                            "Long art scrolls one text row at a time,",
                            "while the next page is drawn."], 33)
        rows.append(CRLF)
        for i in range(4):
            rows.append(row(b"  ", sgr(1, 31 + i), b"\xda" + b"\xc4" * 20 + b"\xbf",
                            ESC + b"4C", sgr(0, 32 + i), b"\xb3 row %d \xb3" % i))
    else:
        for i in range(8):
            width = 8 + i * 8
            rows.append(row(b"  ", sgr(1, 30 + (i % 7) + 1, 40 + (7 - i % 8)), b"\xdb" * width,
                            sgr(0), b" ", sgr(1, 37), b"%d cells" % width))
        rows.append(CRLF)
        rows += text_block(["The end.  Press S to save this page as GIF,",
                            "P to print it, D to choose another font."], 36)
    while len(rows) < 25:
        rows.append(CRLF)
    return rows[:25]


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                                  "sample.ans")
    data = sgr(0) + ESC + b"2J"
    for number in (1, 2, 3):
        data += b"".join(page(number))
    data += sgr(0)
    with open(out_path, "wb") as f:
        f.write(data)
    print(f"wrote {out_path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
