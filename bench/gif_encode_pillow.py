#!/usr/bin/env python3
"""Times Pillow's GIF writer on raw indexed pixels: prints the median seconds of one save.

usage: gif_encode_pillow.py PIXELS WIDTH HEIGHT COLOURS REPETITIONS
"""
import io
import statistics
import sys
import time

from PIL import Image


def main():
    path, width, height, colours, reps = sys.argv[1], *map(int, sys.argv[2:6])
    with open(path, "rb") as f:
        pixels = f.read()
    image = Image.frombytes("P", (width, height), pixels)
    palette = []
    for i in range(256):
        palette += [(i * 37) & 255, i >> 8, 200] if i < colours else [0, 0, 0]
    image.putpalette(palette)
    times = []
    for _ in range(reps):
        out = io.BytesIO()
        start = time.perf_counter()
        image.save(out, format="GIF")
        times.append(time.perf_counter() - start)
    print(f"{statistics.median(times):.9f} {len(out.getvalue())}")


if __name__ == "__main__":
    main()
