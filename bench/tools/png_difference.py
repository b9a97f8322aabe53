#!/usr/bin/env python3
"""Mean and largest per-channel difference of same-named PNGs in two folders,
each composited over black first (a nearly transparent pixel's colour is not
what anyone sees).

Usage: png_difference.py BEFORE_DIR AFTER_DIR [NAME ...]
Reads the 8-bit RGB/RGBA, non-interlaced PNGs the test image writer makes.
"""
import struct
import sys
import zlib
from pathlib import Path

import numpy as np


def read_png(path):
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in (2, 6):
        raise ValueError(f"{path}: only 8-bit RGB/RGBA, non-interlaced")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = np.zeros((height, stride), dtype=np.int32)
    previous = np.zeros(stride, dtype=np.int32)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=y * (stride + 1) + 1).astype(np.int32)
        out = np.zeros(stride, dtype=np.int32)
        if kind == 0:
            out = line
        elif kind == 2:
            out = (line + previous) & 255
        else:
            for x in range(stride):
                a = out[x - channels] if x >= channels else 0
                b = previous[x]
                c = previous[x - channels] if x >= channels else 0
                if kind == 1:
                    predictor = a
                elif kind == 3:
                    predictor = (a + b) // 2
                else:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                out[x] = (line[x] + predictor) & 255
        rows[y] = out
        previous = out
    return rows.reshape(height, width, channels)


def seen(image):
    if image.shape[2] == 3:
        return image
    return (image[:, :, :3] * image[:, :, 3:4] + 127) // 255


def main():
    before, after = Path(sys.argv[1]), Path(sys.argv[2])
    names = sys.argv[3:] or sorted(p.name for p in before.glob("*.png"))
    for name in names:
        a, b = read_png(before / name), read_png(after / name)
        if a.shape != b.shape:
            print(f"{name}: sizes differ {a.shape} {b.shape}")
            continue
        d = np.abs(seen(a) - seen(b))
        changed = np.count_nonzero(d.max(axis=2))
        print(f"{name}: mean {d.mean():.3f}, largest {d.max()}, pixels changed {changed} of {d.shape[0] * d.shape[1]}")


if __name__ == "__main__":
    main()
