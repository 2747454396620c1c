#!/usr/bin/env python3
"""Draws every picture of Pixtrel's resources (the emblem, icons, arrow glyphs,
terrain tiles, welcome panel, About banner and the conversion background).

Pure Python standard library. ImageMagick 6 (/usr/bin/convert) is used for two
jobs only: rendering text with the DejaVu Sans Bold font to a grey mask, and
encoding the terrain tiles as JPEG; rsvg-convert renders the SVG emblem at the
icon sizes above 48 pixels. All noise comes from a fixed-seed integer
hash, so running the script again gives byte-identical files.

Usage:  python3 src/resources/artwork/make_artwork.py [output-dir]
        (the output directory defaults to src/resources)
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(HERE)
CONVERT = "/usr/bin/convert"
RSVG_CONVERT = "/usr/bin/rsvg-convert"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# --------------------------------------------------------------------------
# Palette
# --------------------------------------------------------------------------
NAVY = (18, 32, 72)
GOLD_HI = (255, 222, 120)
GOLD = (242, 182, 44)
GOLD_LO = (178, 120, 22)
DISC_TOP = (74, 146, 236)
DISC_BOT = (28, 78, 172)
WHITE = (255, 255, 255)
PANTO = (226, 234, 246)
WINDOW = (24, 46, 100)
LAMP = (255, 236, 140)


# --------------------------------------------------------------------------
# Small helpers
# --------------------------------------------------------------------------
def clamp8(v):
    v = int(round(v))
    return 0 if v < 0 else 255 if v > 255 else v


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def hash01(x, y, seed):
    """Deterministic integer hash of (x, y, seed) mapped to [0, 1)."""
    n = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    n = (n ^ (n >> 16)) & 0xFFFFFFFF
    return (n & 0xFFFFFF) / float(0x1000000)


class Canvas:
    """Straight-alpha RGBA canvas with float channels (0..255, alpha 0..1)."""

    def __init__(self, w, h, bg=(0, 0, 0), alpha=0.0):
        self.w, self.h = w, h
        self.px = [[bg[0], bg[1], bg[2], alpha] for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def blend(self, x, y, rgb, a=1.0):
        """Paints rgb with opacity a over the pixel (Porter-Duff over)."""
        if a <= 0.0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        if a > 1.0:
            a = 1.0
        da = p[3]
        oa = a + da * (1.0 - a)
        if oa <= 0.0:
            return
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * da * (1.0 - a)) / oa
        p[3] = oa

    def paste(self, other, ox, oy, opacity=1.0):
        for y in range(other.h):
            for x in range(other.w):
                q = other.px[y * other.w + x]
                if q[3] > 0.0:
                    self.blend(ox + x, oy + y, q[:3], q[3] * opacity)

    def rgba_bytes(self):
        out = bytearray()
        for p in self.px:
            out += bytes((clamp8(p[0]), clamp8(p[1]), clamp8(p[2]), clamp8(p[3] * 255)))
        return bytes(out)

    def rgb_bytes(self):
        out = bytearray()
        for p in self.px:
            out += bytes((clamp8(p[0]), clamp8(p[1]), clamp8(p[2])))
        return bytes(out)


def circle_cov(x, y, cx, cy, r, ss=4):
    """Fraction of pixel (x, y) covered by the disc (cx, cy, r)."""
    # Quick accept / reject using the pixel's distance.
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    d = math.hypot(dx, dy)
    if d <= r - 0.75:
        return 1.0
    if d >= r + 0.75:
        return 0.0
    hits = 0
    r2 = r * r
    for sy in range(ss):
        py = y + (sy + 0.5) / ss - cy
        for sx in range(ss):
            px = x + (sx + 0.5) / ss - cx
            if px * px + py * py <= r2:
                hits += 1
    return hits / float(ss * ss)


# --------------------------------------------------------------------------
# File writers
# --------------------------------------------------------------------------
def _png_chunk(tag, data):
    return (struct.pack(">I", len(data)) + tag + data
            + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def write_png(path, w, h, data, channels):
    """Writes 8-bit RGB (channels=3) or RGBA (channels=4) PNG, per-row best filter."""
    stride = w * channels
    raw = bytearray()
    prev = bytes(stride)
    for y in range(h):
        row = data[y * stride:(y + 1) * stride]
        best = None
        for ftype in range(5):
            f = bytearray([ftype])
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                if ftype == 0:
                    v = row[i]
                elif ftype == 1:
                    v = row[i] - a
                elif ftype == 2:
                    v = row[i] - b
                elif ftype == 3:
                    v = row[i] - ((a + b) >> 1)
                else:
                    v = row[i] - _paeth(a, b, c)
                f.append(v & 0xFF)
            score = sum(v if v < 128 else 256 - v for v in f[1:])
            if best is None or score < best[0]:
                best = (score, f)
        raw += best[1]
        prev = row
    color_type = 2 if channels == 3 else 6
    png = b"\x89PNG\r\n\x1a\n"
    png += _png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0))
    png += _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += _png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def save_rgba(canvas, name):
    write_png(os.path.join(OUT, name), canvas.w, canvas.h, canvas.rgba_bytes(), 4)


def save_rgb(canvas, name):
    write_png(os.path.join(OUT, name), canvas.w, canvas.h, canvas.rgb_bytes(), 3)


def save_jpeg(canvas, name, quality=90):
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "tile.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (canvas.w, canvas.h))
            f.write(canvas.rgb_bytes())
        subprocess.run([CONVERT, ppm, "-strip", "-sampling-factor", "1x1",
                        "-quality", str(quality), os.path.join(OUT, name)], check=True)


def text_mask(text, pointsize, kerning=0.0):
    """Renders text in DejaVu Sans Bold; returns (w, h, baseline, list of 0..1)."""
    w = int(len(text) * pointsize * 0.9) + 8
    h = int(pointsize * 1.6) + 4
    base = int(pointsize * 1.15) + 2
    cmd = [CONVERT, "-size", "%dx%d" % (w, h), "xc:black", "-font", FONT_BOLD,
           "-pointsize", str(pointsize), "-kerning", str(kerning), "-fill", "white",
           "-annotate", "+2+%d" % base, text, "-depth", "8", "gray:-"]
    data = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    mask = [v / 255.0 for v in data]
    # Trim empty columns on the right.
    right = 0
    for y in range(h):
        for x in range(w):
            if mask[y * w + x] > 0.0 and x > right:
                right = x
    return w, h, base, mask, right + 1


def draw_text(canvas, text, pointsize, x, baseline, rgb, shadow=None, kerning=0.0):
    w, h, base, mask, _ = text_mask(text, pointsize, kerning)
    ox, oy = x - 2, baseline - base
    if shadow is not None:
        srgb, sdx, sdy, salpha = shadow
        for yy in range(h):
            for xx in range(w):
                m = mask[yy * w + xx]
                if m > 0.0:
                    canvas.blend(ox + xx + sdx, oy + yy + sdy, srgb, m * salpha)
    for yy in range(h):
        for xx in range(w):
            m = mask[yy * w + xx]
            if m > 0.0:
                canvas.blend(ox + xx, oy + yy, rgb, m)


# --------------------------------------------------------------------------
# The emblem: a round badge with a gold rim and a pixel tram on a rail
# --------------------------------------------------------------------------
# Tram bitmaps, side view, running right. Legend:
#   P pantograph  G gold  W white body  K window/wheel (navy)  Y head lamp
TRAM_8 = [          # for 16 px
    "...PP...",
    ".GGGGGG.",
    "WKWKWKWW",
    "WWWWWWWY",
    ".K....K.",
]
TRAM_12 = [         # for 24 px (1x) and 48 px (2x); also the SVG icon
    "....PPPP....",
    "......P.....",
    ".GGGGGGGGGG.",
    "WWWWWWWWWWWW",
    "WKKWKKWKKWKW",
    "WKKWKKWKKWKW",
    "GGGGGGGGGGGY",
    "WWWWWWWWWWWW",
    ".KK......KK.",
]
TRAM_16 = [         # for 32 px (1x), 64 px (2x) and bigger
    ".....PPPPPP.....",
    ".......P........",
    "........P.......",
    ".GGGGGGGGGGGGGG.",
    "WWWWWWWWWWWWWWWW",
    "WKKKWKKKWKKKWKKW",
    "WKKKWKKKWKKKWKKW",
    "WKKKWKKKWKKKWKKW",
    "WWWWWWWWWWWWWWWY",
    "GGGGGGGGGGGGGGGG",
    "WWWWWWWWWWWWWWWW",
    "..KK........KK..",
]
TRAM_COLOURS = {"P": PANTO, "G": GOLD, "W": WHITE, "K": WINDOW, "Y": LAMP}

# Per-size geometry: outline, rim width, inner line, tram bitmap, scale,
# vertical offset of the tram, whether rivets are drawn on the rim.
EMBLEM_STYLES = {
    16: (1.0, 1.5, 0.0, TRAM_8, 1, 0, False),
    24: (1.0, 2.0, 0.75, TRAM_12, 1, 0, False),
    32: (1.0, 2.5, 1.0, TRAM_16, 1, 0, False),
    48: (1.5, 3.5, 1.0, TRAM_12, 2, 0, True),
}


def emblem_style(size):
    if size in EMBLEM_STYLES:
        return EMBLEM_STYLES[size]
    k = max(2, int(size // 30))
    return (size / 32.0, size * 0.085, size / 48.0, TRAM_16, k, 0, True)


def emblem(size):
    """Returns an RGBA canvas size x size with the badge."""
    outline, rim, inner, tram, k, dy, rivets = emblem_style(size)
    c = Canvas(size, size)
    cx = cy = size / 2.0
    r_out = size / 2.0
    r_rim = r_out - outline
    r_line = r_rim - rim
    r_disc = r_line - inner
    for y in range(size):
        for x in range(size):
            cov = circle_cov(x, y, cx, cy, r_out)
            if cov <= 0.0:
                continue
            c.blend(x, y, NAVY, cov)
            t = (y + 0.5) / size
            # gold rim: light on top, darker at the bottom
            cov = circle_cov(x, y, cx, cy, r_rim)
            if cov > 0.0:
                rim_col = mix(GOLD_HI, GOLD, min(1.0, t * 1.6)) if t < 0.6 else \
                    mix(GOLD, GOLD_LO, (t - 0.6) / 0.4)
                c.blend(x, y, rim_col, cov)
            cov = circle_cov(x, y, cx, cy, r_line)
            if cov > 0.0 and inner > 0.0:
                c.blend(x, y, NAVY, cov)
            cov = circle_cov(x, y, cx, cy, r_disc)
            if cov > 0.0:
                tt = max(0.0, min(1.0, ((y + 0.5) - (cy - r_disc)) / (2 * r_disc)))
                c.blend(x, y, mix(DISC_TOP, DISC_BOT, tt), cov)
    if rivets:
        rr = (r_rim + r_line) / 2.0
        dot = max(0.9, rim * 0.2)
        for i in range(8):
            ang = math.pi * (0.125 + i / 4.0)
            px, py = cx + rr * math.cos(ang), cy + rr * math.sin(ang)
            for y in range(int(py - dot - 2), int(py + dot + 2)):
                for x in range(int(px - dot - 2), int(px + dot + 2)):
                    c.blend(x, y, (255, 246, 214), circle_cov(x, y, px, py, dot))
    # The tram, snapped to whole pixels.
    th, tw = len(tram), len(tram[0])
    x0 = int(round(cx - tw * k / 2.0))
    y0 = int(round(cy - (th + 1) * k / 2.0)) + dy
    for j, row in enumerate(tram):
        for i, ch in enumerate(row):
            if ch == ".":
                continue
            for yy in range(k):
                for xx in range(k):
                    c.blend(x0 + i * k + xx, y0 + j * k + yy, TRAM_COLOURS[ch])
    # Window glints on the larger sizes: a lighter top-left pixel.
    if k >= 2:
        for j, row in enumerate(tram):
            for i, ch in enumerate(row):
                if ch == "K" and j > 0 and tram[j - 1][i] != "K" and \
                        i > 0 and row[i - 1] != "K" and j < th - 1:
                    c.blend(x0 + i * k, y0 + j * k, (90, 140, 210))
    # The rail under the wheels, clipped to the disc.
    ry = y0 + th * k
    for yy in range(ry, ry + max(1, k // 2 if k > 2 else 1)):
        for x in range(size):
            cov = circle_cov(x, yy, cx, cy, r_disc - 0.5)
            if cov > 0.0:
                c.blend(x, yy, GOLD_HI, cov)
    return c


# --------------------------------------------------------------------------
# Hand-written SVG icon (mirrors the 48 px PNG)
# --------------------------------------------------------------------------
SVG_ICON = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <title>Pixtrel</title>
  <defs>
    <linearGradient id="rim" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffde78"/>
      <stop offset="0.6" stop-color="#f2b62c"/>
      <stop offset="1" stop-color="#b27816"/>
    </linearGradient>
    <linearGradient id="disc" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#4a92ec"/>
      <stop offset="1" stop-color="#1c4eac"/>
    </linearGradient>
  </defs>
  <!-- badge -->
  <circle cx="24" cy="24" r="24" fill="#122048"/>
  <circle cx="24" cy="24" r="22.5" fill="url(#rim)"/>
  <circle cx="24" cy="24" r="19" fill="#122048"/>
  <circle cx="24" cy="24" r="18" fill="url(#disc)"/>
  <!-- rivets -->
  <g fill="#fff6d6">
    <circle cx="43.17" cy="31.94" r="0.9"/>
    <circle cx="31.94" cy="43.17" r="0.9"/>
    <circle cx="16.06" cy="43.17" r="0.9"/>
    <circle cx="4.83" cy="31.94" r="0.9"/>
    <circle cx="4.83" cy="16.06" r="0.9"/>
    <circle cx="16.06" cy="4.83" r="0.9"/>
    <circle cx="31.94" cy="4.83" r="0.9"/>
    <circle cx="43.17" cy="16.06" r="0.9"/>
  </g>
  <!-- pixel tram on its rail, one tram pixel = 2 units -->
  <g shape-rendering="crispEdges">
    <rect x="20" y="14" width="8" height="2" fill="#e2eaf6"/>
    <rect x="24" y="16" width="2" height="2" fill="#e2eaf6"/>
    <rect x="14" y="18" width="20" height="2" fill="#f2b62c"/>
    <rect x="12" y="20" width="24" height="10" fill="#ffffff"/>
    <g fill="#182e64">
      <rect x="14" y="22" width="4" height="4"/>
      <rect x="20" y="22" width="4" height="4"/>
      <rect x="26" y="22" width="4" height="4"/>
      <rect x="32" y="22" width="2" height="4"/>
      <rect x="14" y="30" width="4" height="2"/>
      <rect x="30" y="30" width="4" height="2"/>
    </g>
    <g fill="#5a8cd2">
      <rect x="14" y="22" width="1" height="1"/>
      <rect x="20" y="22" width="1" height="1"/>
      <rect x="26" y="22" width="1" height="1"/>
      <rect x="32" y="22" width="1" height="1"/>
    </g>
    <rect x="12" y="26" width="22" height="2" fill="#f2b62c"/>
    <rect x="34" y="26" width="2" height="2" fill="#ffec8c"/>
    <rect x="8.7" y="32" width="30.6" height="1" fill="#ffde78"/>
  </g>
</svg>
"""


# --------------------------------------------------------------------------
# Arrow glyphs
# --------------------------------------------------------------------------
def arrow_up_mask():
    m = [[False] * 16 for _ in range(16)]
    for i, y in enumerate(range(2, 8)):          # head: widths 2, 4, ..., 12
        for x in range(7 - i, 9 + i):
            m[y][x] = True
    for y in range(8, 14):                       # stem
        for x in range(5, 11):
            m[y][x] = True
    return m


def rotate_cw(m):
    n = len(m)
    return [[m[n - 1 - x][y] for x in range(n)] for y in range(n)]


ARROW_COLOURS = {
    # base, light edge, dark edge, outline
    "pos": ((64, 200, 64), (166, 244, 150), (30, 138, 36), (8, 58, 14)),
    "size": ((250, 206, 34), (255, 244, 168), (204, 148, 10), (92, 58, 0)),
    "rel": ((44, 198, 226), (176, 242, 252), (18, 136, 170), (4, 60, 84)),
}


def arrow_canvas(mask, colours):
    base, light, dark, line = colours
    c = Canvas(16, 16)

    def filled(x, y):
        return 0 <= x < 16 and 0 <= y < 16 and mask[y][x]

    for y in range(16):
        for x in range(16):
            if filled(x, y):
                if not filled(x - 1, y) or not filled(x, y - 1):
                    col = light
                elif not filled(x + 1, y) or not filled(x, y + 1):
                    col = dark
                else:
                    col = base
                c.blend(x, y, col)
            else:
                near = any(filled(x + dx, y + dy)
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                if near:
                    c.blend(x, y, line)
    return c


def make_arrows():
    masks = {}
    m = arrow_up_mask()
    for d in ("up", "right", "down", "left"):
        masks[d] = m
        m = rotate_cw(m)
    for kind, colours in ARROW_COLOURS.items():
        for d, mask in masks.items():
            save_rgba(arrow_canvas(mask, colours), "arrow_%s_%s.png" % (kind, d))


def make_go():
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            c.blend(x, y, (10, 70, 20), circle_cov(x, y, 8, 8, 8))
            t = (y + 0.5) / 16.0
            c.blend(x, y, mix((110, 222, 100), (26, 140, 40), t), circle_cov(x, y, 8, 8, 7))
    # A bold white arrow pointing right.
    arrow = [
        "....#...",
        "....##..",
        "#######.",
        "########",
        "########",
        "#######.",
        "....##..",
        "....#...",
    ]
    for j, row in enumerate(arrow):
        for i, ch in enumerate(row):
            if ch == "#":
                c.blend(4 + i, 4 + j + 1, (8, 70, 16), 0.55)   # soft drop shadow
    for j, row in enumerate(arrow):
        for i, ch in enumerate(row):
            if ch == "#":
                c.blend(4 + i, 4 + j, WHITE)
    save_rgba(c, "go.png")


# --------------------------------------------------------------------------
# Seamless terrain tiles
# --------------------------------------------------------------------------
TW, TH = 64, 32


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def periodic_noise(x, y, cell, seed):
    """Value noise with a lattice that wraps around the 64 x 32 tile."""
    nx, ny = TW // cell, TH // cell
    gx, gy = x / float(cell), y / float(cell)
    ix, iy = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = smooth(gx - ix), smooth(gy - iy)

    def v(i, j):
        return hash01(i % nx, j % ny, seed)

    a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * fx
    b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * fx
    return a + (b - a) * fy


def fbm(x, y, seed, cells=(16, 8, 4, 2), weights=(0.45, 0.3, 0.17, 0.08)):
    return sum(w * periodic_noise(x, y, c, seed + i)
               for i, (c, w) in enumerate(zip(cells, weights)))


def tile_from(fn):
    c = Canvas(TW, TH)
    for y in range(TH):
        for x in range(TW):
            c.px[y * TW + x] = list(fn(x, y)) + [1.0]
    return c


def shade(rgb, f):
    return tuple(v * f for v in rgb)


def stamp_strokes(c, seed, count, shapes, colours, alpha):
    """Scatters small pixel shapes over the tile, wrapping at the edges."""
    for n in range(count):
        x = int(hash01(n, 1, seed) * TW)
        y = int(hash01(n, 2, seed) * TH)
        shape = shapes[int(hash01(n, 3, seed) * len(shapes))]
        col = colours[int(hash01(n, 4, seed) * len(colours))]
        for dx, dy, a in shape:
            p = c.px[((y + dy) % TH) * TW + (x + dx) % TW]
            for i in range(3):
                p[i] = p[i] + (col[i] - p[i]) * a * alpha


BLADES = [
    [(0, 0, 1.0), (0, 1, 0.8)],
    [(0, 0, 1.0), (0, 1, 1.0), (0, 2, 0.6)],
    [(0, 0, 0.8), (1, 1, 1.0), (1, 2, 0.6)],
    [(1, 0, 0.8), (0, 1, 1.0), (0, 2, 0.6)],
]


def terrain_temperate():
    base = (78, 142, 52)

    def fn(x, y):
        n = fbm(x, y, 11)
        g = hash01(x, y, 12) - 0.5
        f = 0.80 + 0.42 * n + 0.10 * g
        return (base[0] * f, base[1] * (0.90 + 0.25 * n + 0.08 * g), base[2] * f)

    c = tile_from(fn)
    stamp_strokes(c, 13, 70, BLADES, [(120, 186, 80), (136, 196, 86)], 0.55)
    stamp_strokes(c, 14, 60, BLADES, [(44, 92, 30), (50, 100, 34)], 0.5)
    return c


def terrain_subarctic():
    grass = (112, 108, 64)
    snow = (236, 240, 246)
    snow_sh = (190, 202, 220)

    def fn(x, y):
        n = fbm(x, y, 21)
        g = hash01(x, y, 22) - 0.5
        f = 0.82 + 0.35 * n + 0.12 * g
        return (grass[0] * f, grass[1] * f, grass[2] * (0.85 + 0.3 * n))

    c = tile_from(fn)
    stamp_strokes(c, 24, 50, BLADES, [(150, 140, 86), (78, 74, 40)], 0.45)
    # Patches of snow lying over the grass, with a blue-grey shaded lower rim.
    for y in range(TH):
        for x in range(TW):
            s = fbm(x, y, 23, cells=(8, 4, 2), weights=(0.6, 0.28, 0.12))
            t = max(0.0, min(1.0, (s - 0.6) / 0.05))
            if t > 0.0:
                below = fbm(x, y + 1, 23, cells=(8, 4, 2), weights=(0.6, 0.28, 0.12))
                g = hash01(x, y, 26) - 0.5
                sn = snow_sh if below < 0.6 else mix(snow, snow_sh, 0.25 + g * 0.4)
                p = c.px[y * TW + x]
                col = mix(p[:3], sn, t)
                p[0], p[1], p[2] = col
    stamp_strokes(c, 25, 14, [[(0, 0, 1.0)], [(0, 0, 1.0), (1, 0, 0.6)]],
                  [(240, 244, 250)], 0.8)
    return c


def terrain_tropical():
    sand = (206, 174, 98)

    def fn(x, y):
        n = fbm(x, y, 31)
        g = hash01(x, y, 32) - 0.5
        f = 0.84 + 0.30 * n + 0.12 * g
        return (sand[0] * f, sand[1] * (0.82 + 0.34 * n + 0.12 * g), sand[2] * (0.8 + 0.3 * n))

    c = tile_from(fn)
    stamp_strokes(c, 33, 55, BLADES, [(170, 134, 62), (150, 118, 54)], 0.55)
    stamp_strokes(c, 34, 40, BLADES, [(236, 214, 140)], 0.5)
    return c


def terrain_arctic():
    snow = (240, 244, 250)
    shadow = (188, 200, 220)

    def fn(x, y):
        n = fbm(x, y, 41)
        g = hash01(x, y, 42) - 0.5
        t = max(0.0, min(1.0, (0.62 - n) * 2.2 + g * 0.12))
        col = mix(snow, shadow, t * 0.75)
        return tuple(v + g * 6 for v in col)

    c = tile_from(fn)
    stamp_strokes(c, 43, 24, [[(0, 0, 1.0), (1, 0, 0.7)], [(0, 0, 1.0)]], [(255, 255, 255)], 0.9)
    stamp_strokes(c, 44, 20, [[(0, 0, 1.0), (1, 0, 1.0), (2, 0, 0.6)]], [(176, 190, 214)], 0.45)
    return c


def terrain_concrete():
    grey = (150, 150, 146)

    def fn(x, y):
        slab = (x // 16) + (y // 16) * 4
        lx, ly = x % 16, y % 16
        tone = 0.94 + 0.10 * hash01(slab, 0, 51)
        n = fbm(x, y, 52, cells=(8, 4, 2), weights=(0.4, 0.35, 0.25))
        g = hash01(x, y, 53) - 0.5
        f = tone * (0.92 + 0.14 * n + 0.07 * g)
        col = shade(grey, f)
        if lx == 0 or ly == 0:
            col = shade(grey, 0.62 + 0.05 * g)             # seam
        elif lx == 1 or ly == 1:
            col = shade(grey, f * 1.12)                     # lit slab edge
        elif lx == 15 or ly == 15:
            col = shade(grey, f * 0.88)                     # shaded slab edge
        return col

    c = tile_from(fn)
    stamp_strokes(c, 54, 30, [[(0, 0, 1.0)]], [(110, 110, 108), (178, 178, 172)], 0.6)
    return c


def terrain_ocean():
    deep = (30, 82, 160)
    light = (56, 122, 196)

    def fn(x, y):
        n = fbm(x, y, 61)
        g = hash01(x, y, 62) - 0.5
        col = mix(deep, light, max(0.0, min(1.0, n * 1.3 - 0.15 + g * 0.08)))
        return col

    c = tile_from(fn)
    # Short light crest dashes with a darker trough under each, one per cell
    # of a jittered 4 x 4 grid so they spread evenly but not regularly.
    crest = [(0, 0.35), (1, 0.85), (2, 1.0), (3, 1.0), (4, 0.8), (5, 0.3)]
    n = 0
    for gy in range(4):
        for gx in range(4):
            n += 1
            if hash01(gx, gy, 64) < 0.3:
                continue
            x = gx * 16 + int(hash01(n, 1, 63) * 12)
            y = gy * 8 + int(hash01(n, 2, 63) * 6)
            length = 4 + int(hash01(n, 3, 63) * 3)
            for dx, a in crest[6 - length:] if length < 6 else crest:
                p = c.px[((y + 1) % TH) * TW + (x + dx) % TW]
                for i in range(3):
                    p[i] = p[i] + ((18, 56, 124)[i] - p[i]) * a * 0.45
                p = c.px[(y % TH) * TW + (x + dx) % TW]
                for i in range(3):
                    p[i] = p[i] + ((176, 218, 248)[i] - p[i]) * a * 0.7
    return c


def avoid_key_colour(c):
    """No pixel may be the transparency key (0, 0, 255)."""
    for p in c.px:
        if p[0] < 8 and p[1] < 8 and p[2] > 240:
            p[0], p[1] = 16.0, 16.0


def make_terrain():
    tiles = {
        "temperate": terrain_temperate,
        "subarctic": terrain_subarctic,
        "tropical": terrain_tropical,
        "arctic": terrain_arctic,
        "concrete": terrain_concrete,
        "ocean": terrain_ocean,
    }
    for name, fn in tiles.items():
        c = fn()
        avoid_key_colour(c)
        save_jpeg(c, "terrain_%s.jpg" % name)


# --------------------------------------------------------------------------
# Panels
# --------------------------------------------------------------------------
def make_icons():
    for s in (16, 24, 32, 48):
        save_rgba(emblem(s), "pixtrel_%d.png" % s)
    svg = os.path.join(OUT, "pixtrel.svg")
    with open(svg, "w", encoding="utf-8") as f:
        f.write(SVG_ICON)
    # The desktop's larger sizes are the SVG itself, rendered by librsvg (librsvg2-bin).
    # They live in icons/, out of the program's resources: only the package installs them.
    os.makedirs(os.path.join(OUT, "icons"), exist_ok=True)
    for s in (64, 128, 256):
        subprocess.run([RSVG_CONVERT, "-w", str(s), "-h", str(s), "-o",
                        os.path.join(OUT, "icons", "pixtrel_%d.png" % s), svg], check=True)


def make_welcome():
    w, h, band = 197, 253, 32
    top = (46, 92, 178)
    bottom = (30, 64, 146)
    c = Canvas(w, h, alpha=1.0)
    ecx, ecy = w / 2.0, 70.0
    for y in range(h):
        t = (y - band) / float(h - 2 * band)
        for x in range(w):
            if y < band or y >= h - band:
                col = (0, 0, 0)
            else:
                col = mix(top, bottom, max(0.0, min(1.0, t)))
                # soft halo behind the emblem, gone well before y = 100
                d = math.hypot(x + 0.5 - ecx, (y + 0.5 - ecy) * 1.15)
                glow = max(0.0, 1.0 - d / 40.0)
                col = mix(col, (96, 150, 226), glow * glow * 0.55)
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    # Gold rule and a dotted strip inside the black bands.
    for x in range(w):
        c.blend(x, band - 2, GOLD_LO)
        c.blend(x, band - 1, GOLD)
        c.blend(x, h - band, GOLD)
        c.blend(x, h - band + 1, GOLD_LO)
        if x % 4 == 1 and 6 <= x < w - 6:
            c.blend(x, 13, (40, 60, 110))
            c.blend(x, 14, (40, 60, 110))
            c.blend(x + 1, 13, (40, 60, 110))
            c.blend(x + 1, 14, (40, 60, 110))
            c.blend(x, h - 16, (40, 60, 110))
            c.blend(x, h - 15, (40, 60, 110))
            c.blend(x + 1, h - 16, (40, 60, 110))
            c.blend(x + 1, h - 15, (40, 60, 110))
    e = emblem(64)
    # drop shadow
    for y in range(64):
        for x in range(64):
            a = e.px[y * 64 + x][3]
            if a > 0:
                c.blend(66 + x + 2, 38 + y + 2, (10, 24, 60), a * 0.45)
    c.paste(e, 66, 38)
    save_rgb(c, "welcome.png")


def make_about_banner():
    w, h = 412, 76
    c = Canvas(w, h, alpha=1.0)
    left, right = (16, 30, 72), (40, 86, 170)
    for y in range(h):
        for x in range(w):
            t = x / float(w - 1)
            col = mix(left, right, t)
            col = mix(col, (0, 0, 0), 0.12 * (y / float(h - 1)))
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    # Faint pixel grid fading in towards the right edge.
    for y in range(h - 3):
        for x in range(200, w):
            if x % 6 == 0 or y % 6 == 0:
                c.blend(x, y, (120, 170, 240), 0.10 * (x - 200) / float(w - 200))
    # A few 'lit pixels' on the grid.
    for n in range(18):
        gx = 34 + int(hash01(n, 1, 71) * 34)
        gy = int(hash01(n, 2, 71) * 12)
        a = 0.12 + 0.22 * hash01(n, 3, 71) * (gx - 34) / 34.0
        for yy in range(5):
            for xx in range(5):
                c.blend(gx * 6 + 1 + xx, gy * 6 + 1 + yy, (140, 190, 255), a)
    for x in range(w):
        c.blend(x, h - 3, GOLD_LO)
        c.blend(x, h - 2, GOLD)
        c.blend(x, h - 1, GOLD_HI)
    e = emblem(64)
    for y in range(64):
        for x in range(64):
            a = e.px[y * 64 + x][3]
            if a > 0:
                c.blend(8 + x + 2, 5 + y + 2, (4, 10, 30), a * 0.5)
    c.paste(e, 8, 5)
    draw_text(c, "Pixtrel", 30, 86, 41, WHITE, shadow=((4, 10, 30), 2, 2, 0.7))
    draw_text(c, "sprite offsets, pixel by pixel", 12, 88, 61, (255, 222, 120),
              shadow=((4, 10, 30), 1, 1, 0.6))
    save_rgb(c, "about_banner.png")


def make_convert_back():
    w, h = 312, 198
    c = Canvas(w, h, alpha=1.0)
    top, bottom = (240, 244, 249), (214, 224, 238)
    for y in range(h):
        for x in range(w):
            t = 0.75 * y / float(h - 1) + 0.25 * x / float(w - 1)
            col = mix(top, bottom, t)
            c.px[y * w + x] = [col[0], col[1], col[2], 1.0]
    # Faint watermark of the emblem, partly cut off by the lower right corner.
    size = 132
    e = emblem(size)
    ox, oy = w - size + 24, h - size + 26
    for y in range(size):
        for x in range(size):
            p = e.px[y * size + x]
            if p[3] > 0.0:
                c.blend(ox + x, oy + y, (150, 170, 200), p[3] * 0.10)
                lum = (p[0] * 0.3 + p[1] * 0.59 + p[2] * 0.11) / 255.0
                c.blend(ox + x, oy + y, mix((120, 144, 184), (255, 255, 255), lum), p[3] * 0.12)
    save_rgb(c, "convert_back.png")


def main():
    os.makedirs(OUT, exist_ok=True)
    make_icons()
    make_arrows()
    make_go()
    make_terrain()
    make_welcome()
    make_about_banner()
    make_convert_back()


if __name__ == "__main__":
    main()
