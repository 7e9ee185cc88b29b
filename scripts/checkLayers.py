#!/usr/bin/env python3
"""Fails when an engine include crosses the layer order.

A file may include its own layer and the layers below it. Layers of the same rank (net, audio)
do not include each other. The remaining exceptions are listed in
scripts/layerExceptions.txt, by file and include, each with its reason: that list may shrink
and never grow. An exception that no longer occurs fails the check too, so the list is kept
short. A folder under engine/ that no layer names fails the check: give it its place here and
in engine/CMakeLists.txt.

Usage: scripts/checkLayers.py [--list]   (--list prints every crossing, listed or not)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
ENGINE = ROOT / "engine"
EXCEPTIONS = ROOT / "scripts" / "layerExceptions.txt"

# (rank, layer, folders under engine/). Longest folder match wins; "console" alone holds only
# the files directly in engine/console (its subfolders are layers of their own).
LAYERS = [
    (0, "math", ["math"]),
    (1, "services", ["services"]),
    (2, "platform", ["platformSDL"]),
    (3, "core", ["core"]),
    (4, "script", ["console/script"]),
    (5, "console", ["console"]),
    (6, "consoleSim", ["console/sim"]),
    (7, "consoleBind", ["console/bind"]),
    (8, "consoleFunctions", ["console/functions"]),
    (9, "net", ["net"]),
    (9, "audio", ["audio"]),
    (10, "physics", ["physics"]),
    (11, "sim", ["sim"]),
    (12, "rendering", ["dgl", "ts", "sceneGraph", "render"]),
    (13, "swf", ["swf"]),
    (14, "gui", ["gui"]),
    (15, "tools", ["tools"]),
    (16, "game", ["game", "combat"]),
]
# The program entry sits above everything: it makes the game object.
PROGRAM_ENTRY = "platformSDL/programMain.cpp"
PROGRAM_RANK = 99

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(rel):
    """(rank, name) of an engine-relative path, or None when no layer names its folder."""
    if rel == PROGRAM_ENTRY:
        return (PROGRAM_RANK, "program")
    folder = rel.rsplit("/", 1)[0] if "/" in rel else ""
    best = None
    for rank, name, folders in LAYERS:
        for f in folders:
            if folder == f or (folder.startswith(f + "/") and f != "console"):
                if best is None or len(f) > best[0]:
                    best = (len(f), rank, name)
    return None if best is None else (best[1], best[2])


def allowed(src, dst):
    if src[1] == dst[1]:
        return True
    return dst[0] < src[0]


def read_exceptions():
    listed = {}
    if not EXCEPTIONS.exists():
        return listed
    for number, line in enumerate(EXCEPTIONS.read_text().splitlines(), 1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        parts = text.split()
        if len(parts) != 2 or "#" not in line:
            sys.exit(f"{EXCEPTIONS.name}:{number}: want 'file include  # reason'")
        listed[(parts[0], parts[1])] = number
    return listed


def main():
    show_all = "--list" in sys.argv[1:]
    listed = read_exceptions()
    seen = set()
    errors = []
    for path in sorted(ENGINE.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
            continue
        rel = path.relative_to(ENGINE).as_posix()
        src = layer_of(rel)
        if src is None:
            errors.append(f"engine/{rel}: its folder has no layer (add it to scripts/checkLayers.py "
                          "and engine/CMakeLists.txt)")
            continue
        for inc in INCLUDE.findall(path.read_text(errors="replace")):
            if not (ENGINE / inc).exists():
                continue  # a system or generated header
            dst = layer_of(inc)
            if dst is None or allowed(src, dst):
                continue
            key = (rel, inc)
            if show_all:
                print(f"{rel} ({src[1]}) -> {inc} ({dst[1]})")
            if key in listed:
                seen.add(key)
            else:
                errors.append(f"engine/{rel}: includes {inc}: {src[1]} may not include {dst[1]}")
    for key, number in sorted(listed.items(), key=lambda kv: kv[1]):
        if key not in seen:
            errors.append(f"{EXCEPTIONS.name}:{number}: {key[0]} no longer includes {key[1]} "
                          "across the order: take the line out")
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"layer check: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print(f"layer check: passed ({len(listed)} listed exceptions)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
