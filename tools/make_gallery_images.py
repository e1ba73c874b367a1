#!/usr/bin/env python3
"""Draws the small PNG images of the UI gallery (tools/gallery/images) from simple shapes.

The images are committed; run this again only to change them: python3 tools/make_gallery_images.py
Each shape is sampled 4 x 4 times per pixel, so edges are smooth without any imaging library.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gallery", "images")
SAMPLES = 4

# The gallery's colours (the dataset uses the same ones).
ACCENT = (0x3D, 0x7B, 0xD9)
ACCENT_LIGHT = (0x4F, 0x8F, 0xEA)
ACCENT_DARK = (0x2F, 0x63, 0xB5)
FIELD = (0x12, 0x17, 0x22)
TRACK = (0x2E, 0x36, 0x46)
LINE = (0x56, 0x62, 0x7A)
LINE_LIGHT = (0x7C, 0x8A, 0xA5)
WHITE = (0xF4, 0xF6, 0xFA)
GREEN = (0x3F, 0xB6, 0x7B)
AMBER = (0xE9, 0xA2, 0x3B)
ROSE = (0xE0, 0x56, 0x6B)
GOLD = (0xF2, 0xC1, 0x4E)
CORAL = (0xFF, 0x7A, 0x59)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied, 0..1

    def draw(self, x0, y0, w, h, shade):
        """Paints shade(x, y) -> (r, g, b, a) or None over the box (x0, y0, w, h), in box coordinates."""
        step = 1.0 / SAMPLES
        for py in range(h):
            for px in range(w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        c = shade(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                        if c:
                            a = c[3]
                            acc[0] += c[0] / 255.0 * a
                            acc[1] += c[1] / 255.0 * a
                            acc[2] += c[2] / 255.0 * a
                            acc[3] += a
                n = SAMPLES * SAMPLES
                src = [v / n for v in acc]
                dst = self.px[(y0 + py) * self.w + x0 + px]
                for i in range(4):
                    dst[i] = src[i] + dst[i] * (1.0 - src[3])

    def save(self, name):
        rows = bytearray()
        for y in range(self.h):
            rows.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                rows += bytes(max(0, min(255, round(v * 255))) for v in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


def rounded_box(x, y, w, h, r):
    """Signed distance from (x, y) to a w x h box with corner radius r at the origin (negative inside)."""
    qx = abs(x - w / 2) - (w / 2 - r)
    qy = abs(y - h / 2) - (h / 2 - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def segment(x, y, ax, ay, bx, by):
    """Distance from (x, y) to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def opaque(c, alpha=1.0):
    return (c[0], c[1], c[2], alpha)


def button(canvas, y0, colour):
    w, h = 160, 44
    top, bottom = mix(colour, (255, 255, 255), 0.12), mix(colour, (0, 0, 0), 0.10)
    edge = mix(colour, (0, 0, 0), 0.30)

    def shade(x, y):
        d = rounded_box(x, y, w, h, 10)
        if d > 0:
            return None
        if d > -1.2:
            return opaque(edge)
        return opaque(mix(top, bottom, y / h))

    canvas.draw(0, y0, w, h, shade)


def make_buttons():
    canvas = Canvas(160, 132)
    for i, colour in enumerate((ACCENT, ACCENT_LIGHT, ACCENT_DARK)):
        button(canvas, i * 44, colour)
    canvas.save("button.png")


def make_checkboxes():
    canvas = Canvas(112, 28)
    looks = [(FIELD, LINE, False), (FIELD, LINE_LIGHT, False), (ACCENT, ACCENT, True), (ACCENT_LIGHT, ACCENT_LIGHT, True)]
    for i, (fill, border, ticked) in enumerate(looks):
        def shade(x, y, fill=fill, border=border, ticked=ticked):
            d = rounded_box(x - 2, y - 2, 24, 24, 6)
            if d > 0:
                return None
            if ticked:
                t = min(segment(x, y, 8, 14.5, 12.5, 19), segment(x, y, 12.5, 19, 20.5, 9.5))
                if t < 1.7:
                    return opaque(WHITE)
            return opaque(border if d > -2 else fill)

        canvas.draw(i * 28, 0, 28, 28, shade)
    canvas.save("checkbox.png")


def make_icons():
    canvas = Canvas(120, 40)

    def play(x, y):
        # A triangle pointing right, centred a little right of the middle.
        return x > 16 and (x - 16) * 0.5 + abs(y - 20) * 0.87 < 0.87 * 9 and x < 29

    def pause(x, y):
        return 12 < y < 28 and (14 < x < 18.5 or 21.5 < x < 26)

    def stop(x, y):
        return rounded_box(x - 13.5, y - 13.5, 13, 13, 2) < 0

    for i, (colour, glyph) in enumerate(((GREEN, play), (AMBER, pause), (ROSE, stop))):
        def shade(x, y, colour=colour, glyph=glyph):
            d = math.hypot(x - 20, y - 20) - 19
            if d > 0:
                return None
            if glyph(x, y):
                return opaque(WHITE)
            return opaque(mix(mix(colour, (255, 255, 255), 0.10), mix(colour, (0, 0, 0), 0.12), y / 40))

        canvas.draw(i * 40, 0, 40, 40, shade)
    canvas.save("icons.png")


def make_progress():
    canvas = Canvas(260, 32)
    canvas.draw(0, 0, 260, 16, lambda x, y: opaque(TRACK) if rounded_box(x, y, 260, 16, 8) < 0 else None)
    canvas.draw(0, 16, 260, 16, lambda x, y: opaque(mix(ACCENT, ACCENT_LIGHT, x / 260))
                if rounded_box(x, y, 260, 16, 8) < 0 else None)
    canvas.save("progress.png")


def make_ring():
    canvas = Canvas(192, 96)
    for i, colour in enumerate((TRACK, GREEN)):
        canvas.draw(i * 96, 0, 96, 96, lambda x, y, colour=colour: opaque(colour)
                    if 36 < math.hypot(x - 48, y - 48) < 46 else None)
    canvas.save("ring.png")


def make_spinner():
    frames = 8
    canvas = Canvas(32 * frames, 32)
    for f in range(frames):
        def shade(x, y, f=f):
            for k in range(frames):
                angle = 2 * math.pi * k / frames - math.pi / 2
                if math.hypot(x - 16 - 11 * math.cos(angle), y - 16 - 11 * math.sin(angle)) < 3.2:
                    age = (f - k) % frames  # the head dot is the newest
                    return opaque(WHITE, max(0.15, 1.0 - age * 0.16))
            return None

        canvas.draw(f * 32, 0, 32, 32, shade)
    canvas.save("spinner.png")


def make_sprites():
    canvas = Canvas(128, 64)

    def star(x, y):
        dx, dy = x - 32, y - 33
        r = math.hypot(dx, dy)
        a = math.atan2(dx, -dy)
        # Radius of a five-pointed star outline at this angle.
        sector = (a % (2 * math.pi / 5)) - math.pi / 5
        outer, inner = 30, 13
        k = abs(sector) / (math.pi / 5)
        limit = inner + (outer - inner) * k ** 1.6
        if r > limit:
            return None
        return opaque(mix(mix(GOLD, (255, 255, 255), 0.25), mix(GOLD, (0, 0, 0), 0.12), r / outer))

    canvas.draw(0, 0, 64, 64, star)

    def ball(x, y):
        r = math.hypot(x - 16, y - 16)
        if r > 15:
            return None
        light = max(0.0, 1.0 - math.hypot(x - 11, y - 10) / 9)
        return opaque(mix(CORAL, (255, 255, 255), light * 0.55))

    canvas.draw(64, 0, 32, 32, ball)

    def heart(x, y):
        u, v = (x - 16) / 13, (16 - y) / 13 + 0.15
        if (u * u + v * v - 1) ** 3 - u * u * v ** 3 > 0:
            return None
        return opaque(mix(ROSE, (255, 255, 255), max(0.0, 0.25 - y / 80)))

    canvas.draw(96, 0, 32, 32, heart)
    canvas.save("sprites.png")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_buttons()
    make_checkboxes()
    make_icons()
    make_progress()
    make_ring()
    make_spinner()
    make_sprites()
