#!/usr/bin/env python3
"""Writes a DXF of N separate line segments: a square grid of short zig-zag
strokes spread over a sheet, on ten layers. Usage: make_lines_dxf.py N OUT.dxf"""
import math
import sys

n = int(sys.argv[1])
side = max(1, math.isqrt(n - 1) + 1) if n > 0 else 1
with open(sys.argv[2], "w") as f:
    f.write("0\nSECTION\n2\nENTITIES\n")
    for k in range(n):
        i, j = divmod(k, side)
        x, y = j * 2.0, i * 2.0
        dy = 1.2 if (i + j) % 2 else 0.4
        f.write(f"0\nLINE\n8\n{(i * 10) // side}\n10\n{x:.3f}\n20\n{y:.3f}\n30\n0\n"
                f"11\n{x + 1.5:.3f}\n21\n{y + dy:.3f}\n31\n0\n")
    f.write("0\nENDSEC\n0\nEOF\n")
