#!/usr/bin/python3
# Plays a terminal's input (stdin) into pyte's screen of COLUMNS x LINES and prints every cell,
# one a line: code point, foreground, background. Exits 77 when pyte is not installed.
import sys

try:
    import pyte
except ImportError:
    sys.exit(77)

columns, lines = int(sys.argv[1]), int(sys.argv[2])
screen = pyte.Screen(columns, lines)
stream = pyte.ByteStream(screen)
# The tty turns each newline into CR LF on its way to the terminal (onlcr).
stream.feed(sys.stdin.buffer.read().replace(b"\n", b"\r\n"))
out = []
for y in range(lines):
    row = screen.buffer[y]
    for x in range(columns):
        cell = row[x]
        out.append("%d %s %s" % (ord(cell.data) if cell.data else 32, cell.fg, cell.bg))
sys.stdout.write("\n".join(out) + "\n")
