#!/usr/bin/env python3
"""Writes the small textures the sample shapes name into sample/data/shapes (run by hand after
changing them; the files are kept in the tree). Each has one clear colour family, which the
drawing tests look for."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "shapes")


def png(path, w, h, pixel, alpha=False):
    channels = 4 if alpha else 3
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)[:channels]) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    # Blue tiles with darker joints.
    png(os.path.join(OUT, "floor_tiles.png"), 16, 16,
        lambda x, y: (30, 50, 120) if x % 8 == 0 or y % 8 == 0 else (50, 100, 210))
    # Brown bark with vertical grain.
    png(os.path.join(OUT, "bark.png"), 16, 16, lambda x, y: (120, 75, 35) if x % 4 else (90, 55, 25))
    # Green leaves with see-through gaps (alpha tested).
    png(os.path.join(OUT, "leaves.png"), 16, 16,
        lambda x, y: (40, 150, 50, 0) if (x * 7 + y * 3) % 11 == 0 else (50, 170, 60, 255), alpha=True)
    # Orange skin.
    png(os.path.join(OUT, "character_skin.png"), 16, 16, lambda x, y: (230, 130, 50) if (x + y) % 6 else (210, 115, 40))
    # Light wood with dark planks' edges: the cover crates.
    png(os.path.join(OUT, "cover_crate.png"), 16, 16, lambda x, y: (110, 70, 30) if y % 8 == 0 or x in (0, 15) else (190, 140, 80))
    # Grey stone.
    png(os.path.join(OUT, "stone_grey.png"), 8, 8, lambda x, y: (120, 120, 125) if (x + y) % 3 else (95, 95, 100))
    # The character's own light ramp: bright, with a dark band for the shadow side.
    png(os.path.join(OUT, "toon.png"), 64, 4, lambda x, y: (110, 110, 110) if x < 24 else (255, 255, 255))
    # The appearance body's tint masks (one per material, beside the body): all red, so that each
    # part shows its first tint.
    crap = os.path.join(OUT, "crap", "maleSkinnyCrAP")
    os.makedirs(crap, exist_ok=True)
    for part in ("hair_crest", "hair_bob", "head", "torso", "hands_bare", "hands_gloves", "legs", "feet", "eyebrows",
                 "eyebrows1", "eyes", "eyes1", "nose", "nose1", "mouth", "mouth1"):
        png(os.path.join(crap, "crap_" + part + ".png"), 4, 4, lambda x, y: (255, 0, 0))


if __name__ == "__main__":
    main()
