#!/usr/bin/python3
"""Compares our DXF import with an independent reader (Debian's python3-ezdxf).

    bench/dxf/check_ezdxf.py BUILD_DIR FILE.dxf...

For each file: the LAYER table names in order, and the counts of LINE, ARC,
CIRCLE, POINT and ELLIPSE entities in the ENTITIES section and in the blocks
that are imported (not anonymous, not external). Prints one line per file and
exits 1 when any differs."""
import json
import subprocess
import sys
from collections import Counter

import ezdxf
from ezdxf import recover

KINDS = ("LINE", "ARC", "CIRCLE", "POINT", "ELLIPSE")


def theirs(path):
    doc, _ = recover.readfile(path)
    counts = Counter()
    for layout in doc.layouts:
        counts.update(e.dxftype() for e in layout)
    for block in doc.blocks:
        if block.block.dxf.flags & (1 | 4) or block.name.startswith("*"):
            continue
        counts.update(e.dxftype() for e in block)
    # ezdxf adds the Defpoints layer to documents that lack it.
    with open(path, "rb") as f:
        has_defpoints = b"Defpoints" in f.read()
    layers = [layer.dxf.name for layer in doc.layers if layer.dxf.name != "Defpoints" or has_defpoints]
    return {k: counts[k] for k in KINDS}, layers


def ours(build, path):
    out = subprocess.run([f"{build}/bin/dxf_probe", path], capture_output=True, text=True, check=True).stdout
    data = json.loads(out)
    return {k: data["counts"][k] for k in KINDS}, data["layers"]


def main():
    build, files = sys.argv[1], sys.argv[2:]
    bad = 0
    for path in files:
        try:
            their_counts, their_layers = theirs(path)
        except Exception as e:  # a file the other reader refuses is not a difference of ours
            print(f"skip  {path}: ezdxf cannot read it ({e.__class__.__name__})")
            continue
        our_counts, our_layers = ours(build, path)
        same = our_counts == their_counts and our_layers == their_layers
        bad += not same
        print(f"{'same' if same else 'DIFF'}  {path}: {our_counts} layers {len(our_layers)}")
        if not same:
            print(f"      ezdxf: {their_counts} layers {their_layers}\n      ours:  {our_layers}")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
