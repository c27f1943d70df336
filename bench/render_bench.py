"""Times tapestra-cli render against ansilove on the same inputs (see run-render)."""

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
    names = sorted(n for n in os.listdir(CORPUS) if n.lower().endswith(".ans"))
    return [os.path.join(CORPUS, n) for n in names]


def art_of(path):
    # Both stop at 0x1A and clear at ESC[2J: the shared input holds neither.
    data = open(path, "rb").read().split(b"\x1a", 1)[0]
    return data.replace(b"\x1b[2J", b"")


def joined_art(size):
    joined = bytearray()
    while len(joined) < size:
        for path in art_files():
            joined += art_of(path) + b"\x1b[0m\r\n"
            if len(joined) >= size:
                break
    return bytes(joined[:size])


def growing_art(size):
    """Rows of 72 cells in eight colours, one after the other: the canvas grows with the input
    (concatenated art moves its cursor back up and reaches fewer rows)."""
    line = b"".join(b"\x1b[3%dm" % (i % 8) + bytes([0x41 + i]) * 9 for i in range(8)) + b"\r\n"
    return (line * (size // len(line) + 1))[:size]


def run_once(commands):
    start = time.perf_counter()
    for c in commands:
        subprocess.run(c, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def best_of_turns(ours, theirs):
    """Medians over RUNS (after one warm-up) of ours and theirs taking turns."""
    mine, peer = [], []
    for i in range(RUNS + 1):
        a, b = run_once(ours), run_once(theirs)
        if i:
            mine.append(a)
            peer.append(b)
    return statistics.median(mine), statistics.median(peer)


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))


def peak_rss_kb(command):
    # posix_spawn starts the child without a copy of this process, whose size would otherwise
    # count in the child's peak.
    devnull = os.open(os.devnull, os.O_WRONLY)
    pid = os.posix_spawn(command[0], command, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    os.close(devnull)
    _, status, usage = os.wait4(pid, 0)
    if status:
        raise SystemExit(f"run-render: {' '.join(command)} failed")
    return usage.ru_maxrss


def main():
    with tempfile.TemporaryDirectory(prefix="tapestra_render_") as tmp:
        big = os.path.join(tmp, "corpus_2mb.ans")
        with open(big, "wb") as f:
            f.write(joined_art(BIG))
        files = art_files()
        mine, peer = os.path.join(tmp, "ours"), os.path.join(tmp, "peer")
        os.makedirs(mine)
        os.makedirs(peer)

        def ours(src, n, prefix):
            return prefix + [CLI, "render", src, "--out", os.path.join(mine, f"{n}.png")]

        def theirs(src, n, prefix):
            return prefix + [ANSILOVE, "-q", "-o", os.path.join(peer, f"{n}.png"), src]

        cases = [(f"corpus file by file ({len(files)} files)", files),
                 ("2.1 MB of corpus art", [big])]
        print(f"median of {RUNS}; ratio = ansilove's time / ours (above 1: we are faster)")
        for cores, prefix in (("all cores", []), ("2 cores (taskset -c 0,1)", ["taskset", "-c", "0,1"])):
            print(f"-- {cores}")
            for label, srcs in cases:
                t_ours, t_theirs = best_of_turns([ours(s, i, prefix) for i, s in enumerate(srcs)],
                                                 [theirs(s, i, prefix) for i, s in enumerate(srcs)])
                print(f"{label:40s} ours {t_ours * 1e3:9.1f} ms  ansilove {t_theirs * 1e3:9.1f} ms"
                      f"  ratio {t_theirs / t_ours:5.2f}")
        for label, srcs in cases:
            for d in (mine, peer):
                shutil.rmtree(d)
                os.makedirs(d)
            run_once([ours(s, i, []) for i, s in enumerate(srcs)])
            run_once([theirs(s, i, []) for i, s in enumerate(srcs)])
            a, b = folder_bytes(mine), folder_bytes(peer)
            print(f"PNG bytes, {label:31s} ours {a:10d}  ansilove {b:10d}  ({a / b:.3f} of theirs)")
        print("-- peak resident memory of render")
        for kind, make in (("corpus art", joined_art), ("growing rows", growing_art)):
            for mb in (1, 10, 100):
                src = os.path.join(tmp, f"art_{mb}mb.ans")
                with open(src, "wb") as f:
                    f.write(make(mb * 1024 * 1024))
                kb = peak_rss_kb([CLI, "render", src, "--out", os.path.join(tmp, "big.png")])
                print(f"{kind:12s} {mb:4d} MB input: {kb / 1024:7.1f} MB")
                os.remove(src)


main()
