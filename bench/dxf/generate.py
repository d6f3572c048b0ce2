#!/usr/bin/python3
"""Writes the benchmark drawing: 200,000 lines, 50,000 arcs, 50,000 circles and
20,000 light-weight polylines of 10 vertices, in one R2000 file (about 60 MB).

    bench/dxf/generate.py OUT.dxf"""
import random
import sys

import ezdxf

random.seed(6)
doc = ezdxf.new("R2000")
msp = doc.modelspace()
for name in ("Cut", "Mark", "Engrave"):
    doc.layers.add(name)
layers = ("0", "Cut", "Mark", "Engrave")
r = random.random
for i in range(200_000):
    msp.add_line((r() * 1000, r() * 1000), (r() * 1000, r() * 1000), dxfattribs={"layer": layers[i % 4]})
for i in range(50_000):
    msp.add_arc((r() * 1000, r() * 1000), 1 + r() * 50, r() * 360, r() * 360, dxfattribs={"layer": layers[i % 4]})
for i in range(50_000):
    msp.add_circle((r() * 1000, r() * 1000), 1 + r() * 50, dxfattribs={"layer": layers[i % 4]})
for i in range(20_000):
    x, y = r() * 1000, r() * 1000
    points = [(x + k * 2, y + (k % 2) * 3, 0, 0, 0.3 if k % 3 == 0 else 0) for k in range(10)]
    msp.add_lwpolyline(points, format="xyseb", dxfattribs={"layer": layers[i % 4]})
doc.saveas(sys.argv[1])
