#!/usr/bin/env python3
"""Writes the small files the sample's movies name: checker.png (2 x 2) and chime.wav
(0.4 s, 16-bit PCM at 22050 Hz, half scale). Run from anywhere; writes beside itself."""
import math
import os
import struct
import wave
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


red, gold = (200, 60, 40), (240, 200, 80)
png(os.path.join(here, "checker.png"), 2, 2, [red + gold, gold + red])

rate = 22050
frames = int(rate * 0.4)
with wave.open(os.path.join(here, "chime.wav"), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    samples = []
    for i in range(frames):
        t = i / rate
        fade = 1.0 - i / frames
        v = 0.5 * fade * (0.6 * math.sin(2 * math.pi * 880 * t) + 0.4 * math.sin(2 * math.pi * 1320 * t))
        samples.append(struct.pack("<h", int(v * 32767)))
    w.writeframes(b"".join(samples))
