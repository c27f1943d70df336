"""Times tapestra-cli render against ansilove on files of the other formats (see run-formats)."""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "data", "formats"))
import make_fixtures as fx  # noqa: E402

CLI, RUNS = os.path.abspath(sys.argv[1]), int(sys.argv[2])
ANSILOVE = "/usr/bin/ansilove"


def art_like(cells, seed=1):
    """Cells as art has them: spans of 3 to 20 cells of one shade or letter in one attribute."""
    rng = random.Random(seed)
    out = []
    shades = [0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0x20, 0x20] + list(b"ANSIart")
    while len(out) < cells:
        out += [(rng.choice(shades), rng.choice([0x07, 0x0F, 0x1E, 0x4C, 0x08, 0x3B, 0x60, 0x70]))
                ] * rng.randint(3, 20)
    return out[:cells]


def pairs_of(cells):
    return b"".join(bytes(c) for c in cells)


def inputs():
    """Art of a few screens to a few thousand rows in each format the peer reads; the last, a
    2 MB binary screen of a different character and attribute in every cell, is the worst case
    for the pictures' compression."""
    f = {}
    f["screens.bin"] = pairs_of(art_like(160 * 600))
    f["2mb.bin"] = pairs_of(art_like(160 * 6554, 2))
    f["plain.xb"] = fx.xbin(160, 600, 0x0B, pairs_of(art_like(160 * 600, 3)))
    f["compressed.xb"] = fx.xbin(80, 1500, 0x0F, fx.compress(art_like(80 * 1500, 4)))
    f["art.adf"] = b"\x01" + bytes((i * 5) % 64 for i in range(192)) + fx.font() + pairs_of(
        art_like(80 * 1000, 5))
    body = b""
    for r in range(1000):
        body += pairs_of(art_like(40, r)) + b"\x01\x00" + bytes([40, 0]) + bytes([0xB0 + r % 3,
                                                                                   r % 256])
    f["runs.idf"] = fx.idf(80, 1000, body)
    line = b"@X1FSome text @X4Ein colours @X07and more text to fill the line, @X2Aall of it\r\n"
    f["text.pcb"] = line * 1500
    f["2mb-noise.bin"] = fx.pairs(160 * 6554)
    return f


def run(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    with tempfile.TemporaryDirectory(prefix="tapestra_formats_") as tmp:
        print(f"{'file':16} {'bytes':>9} {'ours ms':>9} {'ansilove ms':>12} {'ratio':>7}")
        total_ours = total_theirs = 0.0
        for name, data in inputs().items():
            path = os.path.join(tmp, name)
            with open(path, "wb") as out:
                out.write(data)
            mine, theirs = [], []
            for i in range(RUNS + 1):
                a = run([CLI, "render", path, "--out", os.path.join(tmp, "ours.png")])
                b = run([ANSILOVE, "-q", "-o", os.path.join(tmp, "theirs.png"), path])
                if i:  # the first is a warm-up
                    mine.append(a)
                    theirs.append(b)
            m, t = statistics.median(mine), statistics.median(theirs)
            total_ours += m
            total_theirs += t
            print(f"{name:16} {len(data):9} {m * 1000:9.1f} {t * 1000:12.1f} {t / m:6.1f}x")
        print(f"{'all':16} {'':9} {total_ours * 1000:9.1f} {total_theirs * 1000:12.1f} "
              f"{total_theirs / total_ours:6.1f}x")


if __name__ == "__main__":
    main()
