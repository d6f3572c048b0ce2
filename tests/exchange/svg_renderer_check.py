#!/usr/bin/env python3
"""Checks SVG import against a renderer and real drawings.

1. W3C SVG 1.1 test files (Debian's librsvg2-tests) whose drawing uses only
   the elements the import reads: each file is stripped of its captions
   (text), metadata, definitions and the test frame, rendered with
   rsvg-convert, and the box of the rendered ink must match the extents of
   the imported drawing (`vornik-cli info --json`) within the stroke the
   renderer adds around the geometry.
2. The project's own SVG fixtures (tests/data/svg), read as they are, the
   same way against the renderer.
3. The example drawings Inkscape ships (.svg and gzip-compressed .svgz,
   read as they are): every one must import, without a crash or hang.

Usage: svg_renderer_check.py VORNIK_CLI
Exits 0 when every check passes; prints one line per failure otherwise.
A corpus that is not installed is reported and skipped.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from xml.dom import minidom

W3C_DIR = "/usr/libexec/installed-tests/RSVG/fixtures/reftests/svg1.1"
INKSCAPE_DIR = "/usr/share/inkscape/examples"
FIXTURE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "svg")
TIMEOUT = 120  # seconds per file; a hang fails
PIXELS_PER_MM = 96 / 25.4  # the renderer's resolution

# What the import reads, and what is removed before the comparison because
# it either draws nothing the import can read (captions) or draws nothing at
# all (metadata, unused definitions).
SUPPORTED = {"svg", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "title", "desc", "use",
             "symbol"}
STRIPPED = {"text", "tspan", "tref", "SVGTestCase", "metadata", "defs"}

# Files whose rendering differs from the geometry for reasons outside the
# import's reach; each says why. (Paths with a bad segment, such as
# paths-data-18-f and -20-f, are compared: the import keeps a path up to its
# first error, as the renderer draws it.)
KNOWN_DIFFERENCES = {
    "coords-trans-09-t.svg": "a singular matrix(0 0 0 0 0 0) renders nothing; the geometry collapses to the origin",
    "coords-viewattr-01-b.svg": "nested svg viewports are not applied by the import",
    "coords-viewattr-03-b.svg": "nested svg viewports are not applied by the import",
    "struct-svg-03-f.svg": "the root viewport clips the rendering",
    "painting-stroke-07-t.svg": "miter joins with limits up to 20 reach far beyond the geometry",
}


def local_name(tag):
    return tag.split(":")[-1]


def png_ink_box(data):
    """Size and ink box (x0, y0, x1, y1; pixels, y down) of an RGBA PNG, None when empty."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    width = height = 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                raise ValueError("expected 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 4
    prev = bytearray(stride)
    x0 = y0 = 1 << 30
    x1 = y1 = -1
    i = 0
    for y in range(height):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if f:
            for x in range(stride):
                a = line[x - 4] if x >= 4 else 0
                b = prev[x]
                c = prev[x - 4] if x >= 4 else 0
                if f == 1:
                    line[x] = (line[x] + a) & 255
                elif f == 2:
                    line[x] = (line[x] + b) & 255
                elif f == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                elif f == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        # faint antialiasing at the edges does not count as ink
        ink = [k for k, v in enumerate(line[3::4]) if v > 8]
        if ink:
            x0, x1 = min(x0, ink[0]), max(x1, ink[-1])
            y0, y1 = min(y0, y), max(y1, y)
        prev = line
    return width, height, ((x0, y0, x1 + 1, y1 + 1) if x1 >= 0 else None)


def strip_for_comparison(path):
    """The file's text without captions, metadata, definitions and the test
    frame; None when a remaining element is one the import does not read or
    something refers to a paint server or clip (url(...))."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "url(" in text:
        return None
    doc = minidom.parseString(text.encode("utf-8"))
    ok = True
    # Definitions draw where a use refers to them, so they stay in a file with uses.
    stripped = STRIPPED - {"defs"} if doc.getElementsByTagName("use") else STRIPPED

    def walk(node):
        nonlocal ok
        for child in list(node.childNodes):
            if child.nodeType != child.ELEMENT_NODE:
                continue
            name = local_name(child.tagName)
            if name in stripped or child.getAttribute("id") == "test-frame":
                node.removeChild(child)
            else:
                if name not in SUPPORTED:
                    ok = False
                walk(child)

    walk(doc)
    return doc.toxml() if ok else None


def widest_stroke(text):
    """The widest stroke-width the file names (1 when none: the default)."""
    widths = [float(w) for w in re.findall(r"stroke-width\s*[=:]\s*\"?\s*([0-9.]+)", text)]
    return max(widths + [1.0])


def cli_extents(cli, path):
    p = subprocess.run([cli, "info", path, "--json"], capture_output=True, text=True, timeout=TIMEOUT)
    if p.returncode != 0:
        raise RuntimeError(p.stderr.strip())
    return json.loads(p.stdout)["extents"]


def corpus(folder):
    """The file names in a corpus folder, sorted; none (and a note) when it is not installed."""
    if not os.path.isdir(folder):
        print(f"skipped: {folder} not installed")
        return []
    return sorted(os.listdir(folder))


def compare_with_renderer(cli, name, copy, text, failures):
    """Compares the import of `copy` with its rendering; False when the import failed."""
    png = subprocess.run(["rsvg-convert", copy], capture_output=True, timeout=TIMEOUT).stdout
    width, height, ink = png_ink_box(png)
    try:
        e = cli_extents(cli, copy)
    except RuntimeError as err:
        failures.append(f"{name}: import failed: {err}")
        return False
    if e is None or ink is None:
        if (e is None) != (ink is None):
            failures.append(f"{name}: rendered ink {ink}, imported extents {e}")
        return True
    # The import gives millimetres by the file's size and viewBox; the
    # renderer draws the same size at 96 pixels per inch. Back to those
    # pixels (the import mirrors y), clipped to the canvas like the
    # rendering.
    e = [v * PIXELS_PER_MM for v in e]
    box = (max(0.0, e[0]), max(0.0, -e[3]), min(float(width), e[2]), min(float(height), -e[1]))
    # A stroke reaches half its width beyond the geometry, a miter join
    # (default limit 4) up to twice it; one pixel more for rasterising.
    tol = 2 * widest_stroke(text) + 1.5
    if any(abs(a - b) > tol for a, b in zip(ink, box)):
        failures.append(f"{name}: rendered ink {ink}, imported {tuple(round(v, 2) for v in box)}, "
                        f"tolerance {tol}")
    return True


def check_w3c(cli, work, failures):
    compared = 0
    for name in corpus(W3C_DIR):
        if not name.endswith(".svg") or name in KNOWN_DIFFERENCES:
            continue
        text = strip_for_comparison(os.path.join(W3C_DIR, name))
        if text is None:
            continue
        copy = os.path.join(work, name)
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text)
        if compare_with_renderer(cli, name, copy, text, failures):
            compared += 1
    return compared


def check_inkscape(cli, failures):
    count = 0
    for name in corpus(INKSCAPE_DIR):
        if not name.endswith((".svg", ".svgz")):
            continue
        path = os.path.join(INKSCAPE_DIR, name)  # .svgz is read compressed
        count += 1
        try:
            p = subprocess.run([cli, "info", path, "--json"], capture_output=True, text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            failures.append(f"{name}: import did not end within {TIMEOUT} s")
            continue
        # They are well-formed drawings: each must import, not just fail cleanly.
        if p.returncode != 0:
            failures.append(f"{name}: exit {p.returncode}: {p.stderr.strip()[:300]}")
        else:
            json.loads(p.stdout)
    return count


def main():
    if len(sys.argv) != 2:
        print("usage: svg_renderer_check.py VORNIK_CLI", file=sys.stderr)
        return 2
    cli = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        renderer = shutil.which("rsvg-convert") is not None
        if not renderer:
            print("skipped: rsvg-convert not installed; no file compared with the renderer")
        compared = check_w3c(cli, work, failures) if renderer else 0
        for name in corpus(FIXTURE_DIR) if renderer else []:
            if name.endswith(".svg"):
                path = os.path.join(FIXTURE_DIR, name)
                with open(path, encoding="utf-8") as f:
                    if compare_with_renderer(cli, name, path, f.read(), failures):
                        compared += 1
        imported = check_inkscape(cli, failures)
    for f in failures:
        print("FAIL", f)
    print(f"{compared} W3C files and fixtures compared with the renderer, {imported} Inkscape examples imported, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
