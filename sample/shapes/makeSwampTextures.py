#!/usr/bin/env -S python3 -B
"""Writes the swamp scene's textures: the marsh mud and the lantern's iron and wax beside the
shapes (sample/data/shapes), and the soft particle and glow sprites in sample/data/swamp (run by
hand after changing them; the files are kept in the tree)."""
import math
import os

from makeTextures import png

HERE = os.path.dirname(os.path.abspath(__file__))
SHAPES = os.path.join(HERE, "..", "data", "shapes")
SPRITES = os.path.join(HERE, "..", "data", "swamp")


def falloff(x, y, size, stretch=1.0):
    """1 at the centre of a size x size square, 0 at its rim and beyond; stretch > 1 makes the
    blob taller than wide."""
    c = (size - 1) / 2.0
    dx = (x - c) / c
    dy = (y - c) / (c * stretch)
    d = math.sqrt(dx * dx + dy * dy)
    return max(0.0, 1.0 - d) ** 1.6


def mud(x, y):
    # Dark olive mud with black pools and a few lighter reeds.
    pool = math.sin(x * 0.7) + math.cos(y * 0.55) + math.sin((x + y) * 0.3)
    if pool > 1.4:
        return (22, 30, 28)
    if (x * 5 + y * 11) % 17 == 0:
        return (78, 84, 44)
    return (52, 60, 34)


def main():
    os.makedirs(SHAPES, exist_ok=True)
    os.makedirs(SPRITES, exist_ok=True)
    png(os.path.join(SHAPES, "swamp_mud.png"), 32, 32, mud)
    png(os.path.join(SHAPES, "lantern_iron.png"), 16, 16, lambda x, y: (45, 42, 40) if (x + y) % 5 else (30, 28, 27))
    png(os.path.join(SHAPES, "lantern_wax.png"), 8, 8, lambda x, y: (205, 195, 165) if y % 4 else (185, 175, 150))

    def grey(value):
        v = int(255 * value)
        return (v, v, v, 255)

    # Soft white puffs whose alpha fades to the rim (mist, blended over the scene).
    png(os.path.join(SPRITES, "mist.png"), 32, 32, lambda x, y: (255, 255, 255, int(255 * falloff(x, y, 32))), alpha=True)
    # Additive sprites: brightness falls to black at the rim.
    png(os.path.join(SPRITES, "spark.png"), 16, 16, lambda x, y: grey(falloff(x, y, 16)), alpha=True)
    png(os.path.join(SPRITES, "flame.png"), 32, 32, lambda x, y: grey(falloff(x, y, 32, 1.6)), alpha=True)
    png(os.path.join(SPRITES, "glow.png"), 64, 64, lambda x, y: grey(falloff(x, y, 64) ** 0.8), alpha=True)


if __name__ == "__main__":
    main()
