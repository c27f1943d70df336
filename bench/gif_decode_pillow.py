#!/usr/bin/env python3
"""Times Pillow's GIF reader: prints the median seconds of one Image.open().load() of the file
(all frames), the file read into memory first so that only decoding is timed.

usage: gif_decode_pillow.py FILE REPETITIONS
"""
import io
import statistics
import sys
import time

from PIL import Image


def load_all(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    for frame in range(1, getattr(image, "n_frames", 1)):
        image.seek(frame)
        image.load()


def main():
    path, reps = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as f:
        data = f.read()
    load_all(data)
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        load_all(data)
        times.append(time.perf_counter() - start)
    print(f"{statistics.median(times):.9f}")


if __name__ == "__main__":
    main()
