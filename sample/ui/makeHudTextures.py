#!/usr/bin/env python3
"""Writes the HUD textures the game draws in the world into sample/data/korub/data/ui/hud (run
by hand after changing them; the files are kept in the tree): feetringglow.png, the glowing
ring under a selected cover prop, bright green on black (it is drawn additively)."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "korub", "data", "ui", "hud")


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ring(x, y, size=64):
    # Distance from the centre in radii; the glow peaks at 0.75 and fades over 0.25 each way.
    r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
    k = max(0.0, 1.0 - abs(r - 0.75) / 0.25)
    return (int(40 * k), int(255 * k), int(120 * k), int(255 * k))


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "feetringglow.png"), 64, 64, ring)


if __name__ == "__main__":
    main()
