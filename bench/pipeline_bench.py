"""Times tapestra-cli play --play-save against ansilove on the same inputs (see run-pipeline)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CLI, CORPUS, RUNS = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
ANSILOVE = "/usr/bin/ansilove"
BIG = 2 * 1024 * 1024


def art_files():
    names = sorted(n for n in os.listdir(CORPUS) if n.lower().endswith((".ans", ".pri")))
    return [os.path.join(CORPUS, n) for n in names]


def art_of(path):
    # ansilove stops at the first 0x1A and starts a fresh canvas at ESC[2J; we do neither, so
    # the shared input holds no such bytes.
    data = open(path, "rb").read().split(b"\x1a", 1)[0]
    return data.replace(b"\x1b[2J", b"")


def make_inputs(folder):
    joined = bytearray()
    for path in art_files():
        joined += art_of(path)
        if not joined.endswith(b"\r\n"):
            joined += b"\r\n"
        if len(joined) >= BIG:
            break
    big = bytes(joined[: joined.rfind(b"\n", 0, BIG) + 1])
    one_page = b"".join(big.splitlines(keepends=True)[:24])
    paths = {}
    for name, data in (("one_page.ans", one_page), ("corpus_2mb.ans", big)):
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "wb") as f:
            f.write(data)
    return paths, len(big)


def run_once(commands, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.perf_counter()
    for c in commands:
        subprocess.run(c, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def median_seconds(ours_commands, their_commands, out):
    """Medians over RUNS of running every command once in turn (after one warm-up), ours and
    theirs taking turns, so that other work on the machine weighs on both alike."""
    mine, theirs = [], []
    for i in range(RUNS + 1):
        a = run_once(ours_commands, out)
        b = run_once(their_commands, out)
        if i:
            mine.append(a)
            theirs.append(b)
    return statistics.median(mine), statistics.median(theirs)


def ours(src, out, n, prefix):
    return prefix + [CLI, "play", src, "--play-save", os.path.join(out, f"p{n}_")]


def theirs(src, out, n, prefix):
    return prefix + [ANSILOVE, "-q", "-o", os.path.join(out, f"p{n}.png"), src]


def main():
    with tempfile.TemporaryDirectory(prefix="tapestra_pipeline_") as tmp:
        inputs, big_size = make_inputs(tmp)
        files = art_files()
        out = os.path.join(tmp, "out")
        cases = [
            ("one page", [inputs["one_page.ans"]]),
            (f"{big_size / 1e6:.1f} MB of corpus art", [inputs["corpus_2mb.ans"]]),
            (f"corpus file by file ({len(files)} files)", files),
        ]
        print(f"median of {RUNS}; ratio = ansilove's time / ours (above 1: we are faster)")
        for cores, prefix in (("default workers, all cores", []),
                              ("2 cores (taskset -c 0,1)", ["taskset", "-c", "0,1"])):
            print(f"-- {cores}")
            for label, srcs in cases:
                t_ours, t_theirs = median_seconds(
                    [ours(s, out, i, prefix) for i, s in enumerate(srcs)],
                    [theirs(s, out, i, prefix) for i, s in enumerate(srcs)], out)
                print(f"{label:40s} ours {t_ours * 1e3:9.1f} ms  ansilove {t_theirs * 1e3:9.1f} ms"
                      f"  ratio {t_theirs / t_ours:5.2f}")


main()
