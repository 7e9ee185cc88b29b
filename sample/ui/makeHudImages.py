#!/usr/bin/env python3
"""Draws the combat HUD's images into sample/data/ui/hud: the nine status icons (24 x 24), the
initiative charge strip, the ready and team-up buttons with their highlighted forms and the
prompt. Run from anywhere; writes beside the sample's data."""
import math
import os
import struct
import zlib

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "ui", "hud")


def png(name, width, height, pixel):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(out, name + ".png"), "wb") as f:
        f.write(data)


CLEAR = (0, 0, 0, 0)


def badge(colour, mark):
    """A round badge of the colour with a white mark (a function of x, y in -1..1)."""
    def pixel(x, y):
        u, v = (x + 0.5) / 12.0 - 1.0, (y + 0.5) / 12.0 - 1.0
        r = math.hypot(u, v)
        if r > 0.95:
            return CLEAR
        if r > 0.8:
            return (30, 25, 20, 255)
        return (255, 255, 255, 255) if mark(u, v) else colour + (255,)
    return pixel


def up(u, v):
    return v > -0.55 and v < 0.45 and abs(u) < (v + 0.55) * 0.6


def down(u, v):
    return up(u, -v)


def star(u, v):
    a = math.atan2(v, u)
    return math.hypot(u, v) < 0.3 + 0.25 * math.cos(5 * a)


def drop(u, v):
    return (v > 0 and math.hypot(u, v - 0.1) < 0.35) or (v <= 0 and abs(u) < (v + 0.6) * 0.55)


def cloud(u, v):
    return any(math.hypot(u - cx, v - cy) < 0.25 for cx, cy in ((-0.25, 0.1), (0.2, 0.1), (0, -0.15)))


os.makedirs(out, exist_ok=True)
green, red = (40, 150, 60), (170, 40, 40)
for name, colour, mark in (("posAttack", green, up), ("negAttack", red, down), ("posDefense", (40, 90, 170), up),
                           ("negDefense", (110, 40, 120), down), ("posInitiative", (200, 150, 30), up),
                           ("negInitiative", (120, 90, 40), down), ("stunned", (220, 200, 40), star),
                           ("bleeding", (120, 10, 20), drop), ("mustardGassed", (170, 160, 40), cloud)):
    png(name, 24, 24, badge(colour, mark))

# The initiative charge: a gold strip that brightens to the right.
png("charge", 64, 16, lambda x, y: (150 + x, 110 + x, 30, 255) if 1 <= y <= 14 else (40, 30, 10, 255))


def button(face, edge):
    def pixel(x, y):
        if x < 2 or y < 2 or x > 61 or y > 29:
            return edge + (255,)
        return face + (255,)
    return pixel


png("ready", 64, 32, button((60, 120, 60), (20, 40, 20)))
png("ready_h", 64, 32, button((90, 170, 90), (240, 210, 120)))
png("teamup", 64, 32, button((60, 80, 140), (20, 25, 50)))
png("teamup_h", 64, 32, button((90, 120, 200), (240, 210, 120)))
png("teamup_i", 64, 32, button((70, 70, 80), (30, 30, 35)))
png("prompt", 96, 32, button((150, 60, 40), (240, 210, 120)))
