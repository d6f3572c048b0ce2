#!/usr/bin/python3
"""Checks drawings exported by `vornik-cli convert` with independent readers.

A DXF with layers, a polyline and references of a block on another layer is
placed (turned by 30 degrees) and saved as DXF and as SVG:
1. the DXF is read by Debian's python3-ezdxf: its layer names and colours,
   its entity kinds and the box of its model space must match the drawing's;
2. the SVG is rendered by rsvg-convert: the ink must fill the page, whose
   size is the drawing's extents in millimetres.

Usage: export_check.py VORNIK_CLI
Exits 0 when every check passes (a reader that is not installed is reported
and skipped); prints one line per failure otherwise.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PART = os.path.join(HERE, "..", "data", "dxf", "plate_blocks.dxf")
PLACEMENT = ["--rotate", "30"]
PIXELS_PER_MM = 96 / 25.4


def run(args):
    p = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: exit {p.returncode}: {p.stderr.strip()}")
    return p.stdout


def check_dxf(path, extents, failures):
    try:
        import ezdxf
        from ezdxf import bbox
    except ImportError:
        print("skipped: python3-ezdxf not installed")
        return
    doc = ezdxf.readfile(path)
    layers = {layer.dxf.name: layer.dxf.color for layer in doc.layers}
    for name, colour in (("PARTS", 1), ("HOLES", 5)):
        if layers.get(name) != colour:
            failures.append(f"DXF layer {name}: colour {layers.get(name)}, expected {colour}")
    msp = doc.modelspace()
    kinds = sorted(e.dxftype() for e in msp)
    if kinds != ["CIRCLE", "CIRCLE", "POLYLINE"]:
        failures.append(f"DXF entities {kinds}")
    # The block's circles are drawn on the block's own layer.
    if any(e.dxf.layer != ("PARTS" if e.dxftype() == "POLYLINE" else "HOLES") for e in msp):
        failures.append("DXF entities not on the layers of the drawing")
    box = bbox.extents(msp)
    theirs = [box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y]
    # Our extents of a circle come from its drawn outline: within a hundredth.
    if any(abs(a - b) > 0.01 for a, b in zip(theirs, extents)):
        failures.append(f"DXF box {theirs}, drawing extents {extents}")


def check_svg(path, extents, failures):
    if not shutil.which("rsvg-convert"):
        print("skipped: rsvg-convert not installed")
        return
    sys.path.insert(0, HERE)
    from svg_renderer_check import png_ink_box

    png = subprocess.run(["rsvg-convert", path], capture_output=True, timeout=120, check=True).stdout
    width, height, ink = png_ink_box(png)
    w = (extents[2] - extents[0]) * PIXELS_PER_MM
    h = (extents[3] - extents[1]) * PIXELS_PER_MM
    if abs(width - w) > 1 or abs(height - h) > 1:
        failures.append(f"SVG page {width} x {height} px, expected {w:.1f} x {h:.1f}")
    # The strokes are 0.1 mm wide: the ink reaches the page's edges.
    if ink is None or any(abs(a - b) > 1.5 for a, b in zip(ink, (0, 0, width, height))):
        failures.append(f"SVG ink {ink} on a page of {width} x {height} px")


def main():
    if len(sys.argv) != 2:
        print("usage: export_check.py VORNIK_CLI", file=sys.stderr)
        return 2
    cli = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        dxf, svg = os.path.join(work, "part.dxf"), os.path.join(work, "part.svg")
        extents = json.loads(run([cli, "info", PART, "--json"] + PLACEMENT))["extents"]
        run([cli, "convert", PART, dxf] + PLACEMENT)
        run([cli, "convert", PART, svg] + PLACEMENT)
        # Our own reader first: the exported DXF holds the placed drawing.
        back = json.loads(run([cli, "info", dxf, "--json"]))["extents"]
        if any(abs(a - b) > 1e-5 for a, b in zip(back, extents)):
            failures.append(f"DXF read back with extents {back}, expected {extents}")
        check_dxf(dxf, extents, failures)
        check_svg(svg, extents, failures)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
