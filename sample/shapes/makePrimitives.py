#!/usr/bin/env python3
"""Writes cylinder.txt and sphere.txt: a unit cylinder (radius 1, height 1 along z, centred)
and a unit sphere, as vertex lists for mwshape. Run from this folder."""
import math

SEGMENTS = 16
RINGS = 8


def header(name):
    return [f"# A unit {name}, written by makePrimitives.py.", "node root -", "material toon",
            "detail Detail-0 64", f"object {name.capitalize()} node root"]


def vertex(p, n, uv):
    return "vertex Detail-0 %.5f %.5f %.5f %.5f %.5f %.5f %.4f %.4f" % (*p, *n, *uv)


def cylinder():
    lines = header("cylinder")
    verts, tris = [], []
    for i in range(SEGMENTS + 1):
        a = 2 * math.pi * i / SEGMENTS
        c, s = math.cos(a), math.sin(a)
        for z in (-0.5, 0.5):
            verts.append(vertex((c, s, z), (c, s, 0), (i / SEGMENTS, z + 0.5)))
    for i in range(SEGMENTS):
        b, t, nb, nt = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
        tris += [(b, nb, nt), (b, nt, t)]
    for z, nz in ((-0.5, -1), (0.5, 1)):
        centre = len(verts)
        verts.append(vertex((0, 0, z), (0, 0, nz), (0.5, 0.5)))
        for i in range(SEGMENTS):
            a = 2 * math.pi * i / SEGMENTS
            verts.append(vertex((math.cos(a), math.sin(a), z), (0, 0, nz), (0.5, 0.5)))
        for i in range(SEGMENTS):
            j, k = centre + 1 + i, centre + 1 + (i + 1) % SEGMENTS
            tris.append((centre, j, k) if nz > 0 else (centre, k, j))
    return lines + verts + ["triangle Detail-0 toon %d %d %d" % t for t in tris]


def sphere():
    lines = header("sphere")
    verts, tris = [], []
    for r in range(RINGS + 1):
        phi = math.pi * r / RINGS
        for i in range(SEGMENTS + 1):
            a = 2 * math.pi * i / SEGMENTS
            n = (math.sin(phi) * math.cos(a), math.sin(phi) * math.sin(a), -math.cos(phi))
            verts.append(vertex(n, n, (i / SEGMENTS, r / RINGS)))
    row = SEGMENTS + 1
    for r in range(RINGS):
        for i in range(SEGMENTS):
            a, b = r * row + i, r * row + i + 1
            c, d = a + row, b + row
            if r > 0:
                tris.append((a, b, d))
            if r < RINGS - 1:
                tris.append((a, d, c))
    return lines + verts + ["triangle Detail-0 toon %d %d %d" % t for t in tris]


for name, text in (("cylinder", cylinder()), ("sphere", sphere())):
    with open(f"{name}.txt", "w") as out:
        out.write("\n".join(text) + "\n")
