#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the window's icon at the sizes that software centres and application menus show
# (64 and 128 pixels) beside this file, from the same picture as app/icons/draw_icon.py.
# Run it again after changing that picture.
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here.parent.parent / "app" / "icons"))
import draw_icon  # noqa: E402

if __name__ == "__main__":
    for size in (64, 128):
        pixels = draw_icon.render(size)
        (here / f"brisel-{size}.png").write_bytes(draw_icon.png(size, pixels))
