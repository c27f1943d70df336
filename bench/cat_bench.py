"""Times tapestra-cli cat on 1 MB of art, in each colour mode (see run-cat)."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

CLI, CORPUS, RUNS = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
SIZE = 1024 * 1024
GOAL_MS = 50


def corpus_art(size):
    """The corpus's pieces one after the other."""
    names = sorted(n for n in os.listdir(CORPUS) if n.lower().endswith(".ans"))
    joined = bytearray()
    while names and len(joined) < size:
        for n in names:
            # Up to its 0x1A, without the clear of the screen that would wipe the pieces before.
            art = open(os.path.join(CORPUS, n), "rb").read().split(b"\x1a", 1)[0]
            joined += art.replace(b"\x1b[2J", b"")
            joined += b"\x1b[0m\r\n"
            if len(joined) >= size:
                break
    return bytes(joined[:size])


def growing_art(size):
    """Rows of 72 cells in eight colours: every byte reaches a new row (concatenated art moves
    its cursor back up and reaches fewer rows)."""
    line = b"".join(b"\x1b[3%d;4%dm" % (i % 8, (i + 3) % 8) + bytes([0xB0 + i]) * 9
                    for i in range(8)) + b"\r\n"
    return (line * (size // len(line) + 1))[:size]


def median_ms(command):
    times = []
    for i in range(RUNS + 1):
        start = time.perf_counter()
        # Through a pipe, read to the end, as a terminal or a pager takes it.
        with subprocess.Popen(command, stdout=subprocess.PIPE) as p:
            out = p.stdout.read()
        if p.returncode:
            raise SystemExit(f"run-cat: {' '.join(command)} failed")
        if i:
            times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), len(out)


def main():
    inputs = [("growing rows", growing_art(SIZE))]
    if os.path.isdir(CORPUS):
        inputs.insert(0, ("corpus art", corpus_art(SIZE)))
    else:
        print(f"run-cat: {CORPUS} is absent; synthetic art only")
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="tapestra_cat_") as tmp:
        for name, data in inputs:
            path = os.path.join(tmp, "art.ans")
            with open(path, "wb") as f:
                f.write(data)
            for colours in ("16", "256", "truecolor"):
                ms, size = median_ms([CLI, "cat", path, "--colors", colours])
                worst = max(worst, ms)
                print(f"cat of 1 MB of {name}, --colors {colours}: {ms:.1f} ms "
                      f"({size / 1e6:.1f} MB of text)")
    print(f"slowest {worst:.1f} ms against the goal of {GOAL_MS} ms: "
          f"{'met' if worst < GOAL_MS else 'MISSED'}")


main()
