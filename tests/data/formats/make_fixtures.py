#!/usr/bin/env python3
"""Writes the small art files of every format the canvas loads, made here from patterns, and the
broken ones that must end with a clear message. Run with no argument to rewrite the fixtures
beside this script and the fuzz seeds; the files are committed."""

import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def font(glyphs=256, height=16, salt=0):
    # Distinct glyphs, so that a wrong glyph or glyph set shows in the pixels.
    return bytes(((c * 37 + y * 11 + salt) * 2654435761 >> 13) & 0xFF
                 for c in range(glyphs) for y in range(height))


def palette6(entries=16, salt=0):
    return bytes((i * 7 + salt * 13) % 64 for i in range(entries * 3))


def pairs(count, salt=0):
    # Every attribute and many characters, iCE backgrounds included.
    return b"".join(bytes([(i * 7 + salt) % 256, (i * 29 + salt) % 256]) for i in range(count))


def sauce(data_type, file_type, tinfo1=0, flags=0):
    record = b"SAUCE00" + b"fixture".ljust(35) + b"tapestra".ljust(20) + b"".ljust(20)
    record += b"20261231" + struct.pack("<IBBHHHHBB", 0, data_type, file_type, tinfo1, 0, 0, 0,
                                        0, flags)
    return b"\x1a" + record + b"\0" * 22


def xbin(width, height, flags, data, font_height=16, glyphs=256, salt=0):
    out = b"XBIN\x1a" + struct.pack("<HHBB", width, height, font_height, flags)
    if flags & 1:
        out += palette6(salt=salt)
    if flags & 2:
        out += font(glyphs, font_height, salt)
    return out + data


def compress(cells):
    """XBin runs of all four kinds over (char, attr) pairs, up to 64 cells each."""
    out = b""
    i = 0
    while i < len(cells):
        ch, at = cells[i]
        n = 1
        while i + n < len(cells) and n < 64 and cells[i + n] == (ch, at):
            n += 1
        if n > 1:
            out += bytes([0xC0 | (n - 1), ch, at])
        else:
            n = 1
            while i + n < len(cells) and n < 64 and cells[i + n][0] == ch:
                n += 1
            if n > 1:
                out += bytes([0x40 | (n - 1), ch]) + bytes(c[1] for c in cells[i:i + n])
            else:
                n = 1
                while i + n < len(cells) and n < 64 and cells[i + n][1] == at:
                    n += 1
                if n > 1:
                    out += bytes([0x80 | (n - 1), at]) + bytes(c[0] for c in cells[i:i + n])
                else:
                    out += bytes([0x00, ch, at])
        i += n
    return out


def runs_of_all_kinds(width, height):
    cells = []
    for r in range(height):
        for c in range(width):
            if r == 0:
                cells.append((0xB1, 0x1E))  # one pair repeated
            elif r == 1:
                cells.append((0xDB, (c * 5) % 256))  # one character, many attributes
            elif r == 2:
                cells.append((65 + c % 26, 0x4F))  # one attribute, many characters
            else:
                cells.append(((c * 13 + r) % 256, (c * 31 + r) % 256))  # plain pairs
    return cells


def idf(width, rows, body, salt=0):
    header = b"\x041.4" + struct.pack("<HHHH", 0, 0, width - 1, rows - 1)
    return header + body + font(salt=salt) + palette6(salt=salt)


def tundra_colour(r, g, b):
    return bytes([0, r, g, b])


def fixtures():
    f = {}
    f["screen.bin"] = pairs(160 * 3)
    f["width40-ice.bin"] = pairs(40 * 4, 3) + sauce(5, 20, flags=1)
    f["palette-font.xb"] = xbin(20, 4, 0x0B, pairs(80, 1))
    cells = runs_of_all_kinds(30, 5)
    f["compressed.xb"] = xbin(30, 5, 0x0F, compress(cells), salt=2)
    f["font8.xb"] = xbin(16, 3, 0x0B, pairs(48, 4), font_height=8)
    f["mode50.xb"] = xbin(16, 2, 0x08, pairs(32, 12), font_height=8)  # no font of its own
    f["font512.xb"] = xbin(16, 2, 0x1B, pairs(32, 5), glyphs=512)
    f["blink.xb"] = xbin(16, 2, 0x03, pairs(32, 6))
    adf_palette = bytes((i * 5) % 64 for i in range(64 * 3))
    f["art.adf"] = b"\x01" + adf_palette + font(salt=7) + pairs(80 * 3, 7)
    body = pairs(80, 8) + b"\x01\x00" + struct.pack("<H", 70) + b"\xb2\x1c" + pairs(10, 9)
    f["runs.idf"] = idf(80, 2, body, salt=8)
    # The record and the end-of-file marker before it are no part of the font and palette.
    f["with-record.idf"] = idf(80, 2, pairs(160, 11), salt=11) + sauce(0, 0)
    f["narrow.idf"] = idf(40, 3, pairs(120, 10), salt=10)
    f["codes.pcb"] = (b"@X1FHello @X4Eworld\r\nline two@X07 @POS:30@at 30\r\n"
                      b"@X9Abright\ttab @CLS\r\nmail@host.com @X\r\n")
    f["clear.pcb"] = b"gone\r\n@CLS@@X2Ekept\r\n"
    tnd = b"\x18TUNDRA24" + b"AB" + b"\x02" + tundra_colour(255, 0, 0) + b"CD"
    tnd += b"\x04" + tundra_colour(0, 0, 255) + b"EF" + b"\x01" + struct.pack(">II", 2, 10)
    tnd += b"GH" + b"\x06" + tundra_colour(1, 2, 3) + tundra_colour(200, 100, 50) + b"IJ"
    f["colours.tnd"] = tnd
    f["colour-then-text.tnd"] = (b"\x18TUNDRA24" + b"\x02" + tundra_colour(255, 255, 255) +
                                 b"\xdb\xdb\xdb")
    avt = b"\x16\x01\x1fTitle\r\n\x19\xdb\x0a\x16\x01\x4e!\x16\x08\x05\x0aAt 5,10"
    avt += b"\x16\x03Up\x16\x05\x16\x05L\x16\x02\x16\x01\x14blink\r\nend\x16\x07"
    f["commands.avt"] = avt
    return f


def hostile():
    h = {}
    h["huge.xb"] = xbin(65535, 65535, 0x04, b"\x3f\x41\x07")
    h["wide.xb"] = xbin(5000, 1, 0x00, b"")
    h["many-cells.xb"] = xbin(4096, 65535, 0x04, b"\x3f\x41\x07")
    h["tall.xb"] = xbin(80, 65535, 0x04, b"\xff\x41\x07" * 4)
    h["font-height-0.xb"] = xbin(8, 1, 0x00, pairs(8))[:9] + b"\x00\x00" + pairs(8)
    h["font-height-33.xb"] = b"XBIN\x1a" + struct.pack("<HHBB", 8, 1, 33, 0x02) + font(256, 33)
    h["short-palette.xb"] = xbin(8, 1, 0x01, b"")[:11 + 20]
    h["short-font.xb"] = xbin(8, 1, 0x02, b"")[:11 + 1000]
    h["short-data.xb"] = xbin(8, 4, 0x00, pairs(20))
    h["run-past-end.xb"] = xbin(8, 4, 0x04, b"\x00\x41\x07\x3f\x41")
    h["header.xb"] = b"XBIN\x1a\x08"
    h["short.adf"] = b"\x01" + bytes(100)
    h["short.idf"] = b"\x041.4" + struct.pack("<HHHH", 0, 0, 79, 0) + bytes(200)
    h["run-past-end.idf"] = idf(80, 1, pairs(4) + b"\x01\x00\x10")
    h["wide.idf"] = idf(9000, 1, pairs(4))
    h["short.tnd"] = b"\x18TUNDRA24AB\x01\x00\x00"
    h["header.tnd"] = b"\x18TUNDRA"
    return h


def main():
    os.makedirs(os.path.join(HERE, "hostile"), exist_ok=True)
    for folder, files in (("", fixtures()), ("hostile", hostile())):
        for name, data in files.items():
            with open(os.path.join(HERE, folder, name), "wb") as out:
                out.write(data)
    # Seeds of the fuzz targets: one folder per loader.
    seeds = os.path.join(HERE, "..", "..", "..", "fuzz", "seeds")
    targets = {"bin": "fuzz_bin", "xb": "fuzz_xbin", "adf": "fuzz_adf", "idf": "fuzz_idf",
               "pcb": "fuzz_pcboard", "tnd": "fuzz_tundra", "avt": "fuzz_avatar"}
    for folder, files in (("", fixtures()), ("hostile", hostile())):
        for name, data in files.items():
            target = targets[name.rsplit(".", 1)[1]]
            os.makedirs(os.path.join(seeds, target), exist_ok=True)
            with open(os.path.join(seeds, target, (folder + "-" if folder else "") + name),
                      "wb") as out:
                out.write(data)


if __name__ == "__main__":
    sys.exit(main())
