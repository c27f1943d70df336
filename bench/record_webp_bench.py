"""Records every piece of the corpus as GIF and as WebP (see run-record-webp)."""

import os
import subprocess
import sys
import tempfile
import time

CLI, CORPUS = os.path.abspath(sys.argv[1]), sys.argv[2]


def record(path, out):
    start = time.perf_counter()
    subprocess.run([CLI, "record", path, "--out", out], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, os.path.getsize(out) if os.path.exists(out) else 0


def main():
    names = sorted(n for n in os.listdir(CORPUS) if n.lower().endswith(".ans"))
    totals = {"gif": [0.0, 0], "webp": [0.0, 0]}
    ratios = []
    with tempfile.TemporaryDirectory(prefix="tapestra_webp_") as tmp:
        for n in names:
            sizes = {}
            for fmt in ("gif", "webp"):
                out = os.path.join(tmp, "a." + fmt)
                if os.path.exists(out):
                    os.remove(out)
                seconds, size = record(os.path.join(CORPUS, n), out)
                totals[fmt][0] += seconds
                totals[fmt][1] += size
                sizes[fmt] = size
            if sizes["gif"] and sizes["webp"]:
                ratios.append((sizes["gif"] / sizes["webp"], n))
    ratios.sort()
    g, w = totals["gif"], totals["webp"]
    print(f"{len(names)} pieces recorded at the default 14400 baud, 25 frames a second")
    print(f"GIF:  {g[1] / 1e6:8.2f} MB in {g[0]:6.1f} s")
    print(f"WebP: {w[1] / 1e6:8.2f} MB in {w[0]:6.1f} s")
    print(f"GIF / WebP bytes: {g[1] / max(1, w[1]):.2f} in all; per piece median "
          f"{ratios[len(ratios) // 2][0]:.2f}, least {ratios[0][0]:.2f} ({ratios[0][1]}), "
          f"most {ratios[-1][0]:.2f} ({ratios[-1][1]})")


main()
