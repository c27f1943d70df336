"""Times tapestra-cli site of the corpus against batch --render of it (see run-site)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CLI, CORPUS, RUNS = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])


def timed(command, out):
    shutil.rmtree(out, ignore_errors=True)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    with tempfile.TemporaryDirectory(prefix="tapestra_site_") as tmp:
        site, batch = os.path.join(tmp, "site"), os.path.join(tmp, "batch")
        ours, theirs = [], []
        for i in range(RUNS + 1):
            a = timed([CLI, "site", CORPUS, "--out", site], site)
            b = timed([CLI, "batch", CORPUS, "--render", "--out", batch], batch)
            if i:
                ours.append(a)
                theirs.append(b)
        s, b = statistics.median(ours), statistics.median(theirs)
        pieces = sum(1 for n in os.listdir(os.path.join(site, "art")) if n.endswith(".html"))
        print(f"site of the corpus ({pieces} pages): {s * 1000:.0f} ms; batch --render: "
              f"{b * 1000:.0f} ms; ratio {s / b:.2f} against the goal of 2: "
              f"{'met' if s <= 2 * b else 'MISSED'}")


main()
