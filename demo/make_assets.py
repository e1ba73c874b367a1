#!/usr/bin/env python3
"""Assembles the demo game: copies the written files of demo/game and makes every picture, sound,
video and font the game needs into the output folder.

    python3 demo/make_assets.py --source demo/game --out BUILD/demo

Pictures are painted here with Pillow (Debian's python3-pil): gradients, panelling, soft shadows and
outlined, shaded objects, drawn at twice their size and scaled down for smooth edges. The action map
is written in its binary form. sox makes the ambience (Ogg) and the short effects (WAV); ffmpeg
encodes the clip painted here (Theora, 640 x 480) and its sound; the DejaVu fonts come from
fonts-dejavu-core with their licence. A missing tool or module ends the run with a message naming it.
"""
import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont
except ImportError:
    sys.stderr.write("make_assets: Pillow not found: install python3-pil (bash scripts/setup)\n")
    sys.exit(1)

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
FONT_LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"

# Colours the end-to-end test looks for in its screenshots: keep them in step with
# demo/tests/demo_playthrough_test.cpp.
SLOT_FRAME = (214, 170, 84)       # the rim of every inventory slot
CURSOR_TAKE = (96, 200, 120)      # the hand of the take cursor
CURSOR_LOOK = (90, 160, 230)      # the lens of the look cursor
CURSOR_USE = (240, 140, 40)       # the cog of the use cursor
NOTICE_BACK = (34, 58, 44)        # the achievement notice's plate
ENEMY_BAR = (214, 48, 48)         # the enemy's health
TIME_BAR = (60, 180, 236)         # the time left
SELECTION = (255, 226, 90)        # the frame round the selected gem
GEMS = {
    "A": (220, 40, 40),
    "B": (40, 180, 70),
    "C": (50, 90, 220),
    "D": (230, 200, 40),
    "E": (170, 60, 200),
}
GAMES = {
    "vorndemo": ("Vorn Demo", (200, 90, 40)),
    "lanternkeep": ("Lantern Keep", (40, 150, 160)),
    "tidewatch": ("Tidewatch", (120, 60, 170)),
}

OUTLINE = (34, 22, 14)


def fail(message):
    sys.stderr.write("make_assets: " + message + "\n")
    sys.exit(1)


def save(image, out, path):
    full = os.path.join(out, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    image.save(full, optimize=True)


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour[:3])


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def font(size, bold=False, serif=False):
    name = ("DejaVuSerif" if serif else "DejaVuSans") + ("-Bold" if bold else "") + ".ttf"
    path = os.path.join(FONT_FOLDER, name)
    if not os.path.isfile(path):
        fail("%s not found: install fonts-dejavu-core (bash scripts/setup)" % path)
    return ImageFont.truetype(path, size)


def vgradient(size, top, bottom):
    """A picture of the given size whose colour runs from top to bottom."""
    w, h = size
    column = Image.new("RGB", (1, h))
    for y in range(h):
        column.putpixel((0, y), mix(top, bottom, y / max(1, h - 1)))
    return column.resize((w, h))


def radial(size, centre, radius, inner, outer):
    """A soft round glow as an alpha mask: inner at the centre, outer at the radius and beyond."""
    small = (max(1, size[0] // 8), max(1, size[1] // 8))
    mask = Image.new("L", small)
    cx, cy, r = centre[0] / 8, centre[1] / 8, radius / 8
    px = mask.load()
    for y in range(small[1]):
        for x in range(small[0]):
            d = min(1.0, math.hypot(x - cx, y - cy) / r)
            px[x, y] = int(inner + (outer - inner) * d)
    return mask.resize(size, Image.BILINEAR)


def glow(base, centre, radius, colour, strength):
    mask = radial(base.size, centre, radius, strength, 0)
    base.paste(Image.new("RGB", base.size, colour), (0, 0), mask)


def soft_shadow(base, layer, offset=(6, 8), blur=7, opacity=120):
    """Lays the shadow of a transparent layer's shape onto base, offset and blurred."""
    alpha = layer.getchannel("A").point(lambda a: opacity if a > 40 else 0)
    alpha = alpha.filter(ImageFilter.GaussianBlur(blur))
    shadow = Image.new("L", base.size, 0)
    shadow.paste(alpha, offset)
    base.paste(Image.new("RGB", base.size, (10, 6, 4)), (0, 0), shadow)


def outlined(layer, width=3, colour=OUTLINE):
    """The layer with a dark outline round everything it holds."""
    alpha = layer.getchannel("A").point(lambda a: 255 if a > 60 else 0)
    ring = alpha.filter(ImageFilter.MaxFilter(width * 2 + 1))
    out = Image.new("RGBA", layer.size, (*colour, 0))
    out.putalpha(ring)
    return Image.alpha_composite(out, layer)


def place(base, layer, shadow=True, offset=(6, 8), blur=6, opacity=120):
    """Composes a full-size transparent layer onto base, with its soft shadow."""
    if shadow:
        soft_shadow(base, layer, offset, blur, opacity)
    base.paste(layer, (0, 0), layer)


class Sprite:
    """A picture drawn at four times its size on transparency and scaled down at the end."""
    K = 4

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.image = Image.new("RGBA", (w * self.K, h * self.K), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def s(self, *values):
        return [v * self.K for v in values]

    def ellipse(self, box, fill, outline=None, width=0):
        self.draw.ellipse(self.s(*box), fill=fill, outline=outline, width=width * self.K)

    def rect(self, box, fill, radius=0, outline=None, width=0):
        self.draw.rounded_rectangle(self.s(*box), radius * self.K, fill=fill, outline=outline, width=width * self.K)

    def polygon(self, points, fill, outline=None):
        self.draw.polygon([(x * self.K, y * self.K) for x, y in points], fill=fill, outline=outline)

    def line(self, points, fill, width):
        self.draw.line([(x * self.K, y * self.K) for x, y in points], fill=fill, width=int(width * self.K),
                       joint="curve")

    def arc(self, box, start, end, fill, width):
        self.draw.arc(self.s(*box), start, end, fill=fill, width=int(width * self.K))

    def done(self, outline_width=2):
        small = self.image.resize((self.w, self.h), Image.LANCZOS)
        return outlined(small, outline_width) if outline_width else small


# ---- the items: one picture each, shown in the room and in the inventory ----

def item_key(size=96):
    sp = Sprite(size, size)
    k = size / 96
    gold, light, dark = (226, 178, 52), (255, 226, 120), (150, 104, 24)
    sp.ellipse((10 * k, 28 * k, 44 * k, 62 * k), dark)
    sp.ellipse((12 * k, 28 * k, 44 * k, 60 * k), gold)
    sp.ellipse((20 * k, 36 * k, 36 * k, 52 * k), (0, 0, 0, 0))
    sp.arc((14 * k, 30 * k, 42 * k, 58 * k), 200, 290, light, 3 * k)
    sp.rect((40 * k, 40 * k, 88 * k, 50 * k), gold, 2 * k)
    sp.rect((40 * k, 46 * k, 88 * k, 50 * k), dark)
    sp.rect((42 * k, 41 * k, 86 * k, 43 * k), light)
    sp.rect((70 * k, 48 * k, 78 * k, 66 * k), gold)
    sp.rect((80 * k, 48 * k, 88 * k, 60 * k), gold)
    sp.rect((74 * k, 48 * k, 78 * k, 66 * k), dark)
    return sp.done()


def rope_coil(sp, cx, cy, r, k):
    brown, light, dark = (176, 128, 70), (222, 182, 118), (110, 74, 36)
    for i, rr in enumerate((r, r * 0.78, r * 0.56)):
        box = (cx - rr, cy - rr * 0.8, cx + rr, cy + rr * 0.8)
        sp.draw.ellipse(sp.s(*box), outline=dark + (255,), width=int(11 * k * sp.K))
        sp.draw.ellipse(sp.s(*box), outline=brown + (255,), width=int(8 * k * sp.K))
        for a in range(0, 360, 24):
            t = math.radians(a + i * 9)
            x, y = cx + rr * math.cos(t), cy + rr * 0.8 * math.sin(t)
            sp.line([(x - 2.5 * k, y - 2.5 * k), (x + 2.5 * k, y + 2.5 * k)], light, 1.6 * k)
    return brown, light, dark


def item_rope(size=96):
    sp = Sprite(size, size)
    k = size / 96
    brown, light, dark = rope_coil(sp, 46 * k, 50 * k, 36 * k, k)
    sp.line([(80 * k, 58 * k), (88 * k, 76 * k), (80 * k, 88 * k)], dark, 7 * k)
    sp.line([(80 * k, 58 * k), (88 * k, 76 * k), (80 * k, 88 * k)], brown, 4.5 * k)
    return sp.done()


def hook_shape(sp, x, y, k, scale=1.0):
    steel, light, dark = (150, 158, 172), (222, 228, 238), (78, 84, 98)
    s = k * scale
    sp.ellipse((x - 9 * s, y, x + 9 * s, y + 18 * s), None, dark + (255,), int(7 * s) or 1)
    sp.ellipse((x - 9 * s, y, x + 9 * s, y + 18 * s), None, steel + (255,), int(4 * s) or 1)
    sp.line([(x, y + 18 * s), (x, y + 54 * s)], dark, 11 * s)
    sp.line([(x, y + 18 * s), (x, y + 54 * s)], steel, 7 * s)
    sp.line([(x - 1.5 * s, y + 20 * s), (x - 1.5 * s, y + 50 * s)], light, 2 * s)
    box = (x - 26 * s, y + 34 * s, x + 4 * s, y + 70 * s)
    sp.arc(box, -10, 190, dark, 11 * s)
    sp.arc(box, -10, 190, steel, 7 * s)
    sp.arc(box, 40, 150, light, 2 * s)
    sp.polygon([(x - 30 * s, y + 52 * s), (x - 22 * s, y + 50 * s), (x - 26 * s, y + 36 * s)], dark)


def item_hook(size=96):
    sp = Sprite(size, size)
    k = size / 96
    hook_shape(sp, 58 * k, 6 * k, k, 1.15)
    return sp.done()


def item_grapple(size=96):
    sp = Sprite(size, size)
    k = size / 96
    rope_coil(sp, 36 * k, 58 * k, 28 * k, k)
    sp.line([(60 * k, 50 * k), (66 * k, 28 * k)], (110, 74, 36), 6 * k)
    sp.line([(60 * k, 50 * k), (66 * k, 28 * k)], (176, 128, 70), 4 * k)
    hook_shape(sp, 68 * k, 4 * k, k, 0.95)
    return sp.done()


def item_letter(size=96):
    sp = Sprite(size, size)
    k = size / 96
    sp.polygon([(12 * k, 26 * k), (84 * k, 20 * k), (88 * k, 72 * k), (14 * k, 78 * k)], (238, 228, 200))
    sp.polygon([(12 * k, 26 * k), (84 * k, 20 * k), (50 * k, 52 * k)], (214, 200, 166))
    sp.line([(12 * k, 26 * k), (50 * k, 52 * k), (84 * k, 20 * k)], (168, 150, 116), 1.5 * k)
    sp.ellipse((40 * k, 42 * k, 60 * k, 62 * k), (170, 30, 36))
    sp.ellipse((45 * k, 46 * k, 52 * k, 53 * k), (214, 80, 80))
    return sp.done()


ITEMS = [("letter", item_letter), ("key", item_key), ("rope", item_rope), ("hook", item_hook),
         ("grapple", item_grapple)]


# ---- the interface ----

def ui_pictures(out):
    # Buttons: normal and hover, with a bevel and a soft gloss.
    buttons = Image.new("RGBA", (240, 112), (0, 0, 0, 0))
    for i, (top, bottom) in enumerate((((76, 118, 176), (40, 72, 122)), ((112, 160, 222), (58, 104, 168)))):
        face = vgradient((236, 52), top, bottom)
        mask = Image.new("L", (236, 52), 0)
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, 235, 51), 12, fill=255)
        rim = Image.new("L", (240, 56), 0)
        ImageDraw.Draw(rim).rounded_rectangle((0, 0, 239, 55), 14, fill=255)
        buttons.paste((22, 30, 50, 255), (0, i * 56), rim)
        buttons.paste(face, (2, i * 56 + 2), mask)
        gloss = Image.new("L", (236, 52), 0)
        ImageDraw.Draw(gloss).rounded_rectangle((6, 3, 229, 20), 8, fill=46 + 20 * i)
        buttons.paste((255, 255, 255), (2, i * 56 + 2, 238, i * 56 + 54), gloss)
    save(buttons, out, "data/ui/textures/button.png")

    # The items: letter, key, rope, hook, grapple (96 x 96 each).
    items = Image.new("RGBA", (96 * len(ITEMS), 96), (0, 0, 0, 0))
    for i, (_, draw) in enumerate(ITEMS):
        items.paste(draw(96), (i * 96, 0))
    save(items, out, "data/ui/textures/items.png")

    # The pane's icons (use, combine), its backdrop with three slot wells, its arrows and bullets.
    icons = Sprite(64, 32)
    icons.ellipse((2, 2, 30, 30), (60, 170, 90))
    icons.polygon([(11, 9), (23, 16), (11, 23)], (240, 255, 240))
    icons.ellipse((34, 2, 62, 30), (230, 160, 40))
    icons.rect((46, 8, 50, 24), (255, 250, 230))
    icons.rect((40, 14, 56, 18), (255, 250, 230))
    save(icons.done(1), out, "data/ui/textures/icons.png")

    pane = Image.new("RGBA", (1024, 100), (0, 0, 0, 0))
    plate = Image.new("L", (1024, 100), 0)
    ImageDraw.Draw(plate).rounded_rectangle((150, 4, 873, 99), 22, fill=255)
    pane.paste(vgradient((1024, 100), (86, 58, 36), (48, 30, 18)), (0, 0), plate)
    d = ImageDraw.Draw(pane)
    d.rounded_rectangle((150, 4, 873, 99), 22, outline=(30, 18, 10), width=3)
    d.line((170, 8, 853, 8), fill=(140, 100, 62), width=2)
    save(pane, out, "data/ui/textures/pane.png")

    slot = Image.new("RGBA", (88, 88), (0, 0, 0, 0))
    d = ImageDraw.Draw(slot)
    d.rounded_rectangle((1, 1, 86, 86), 12, fill=(28, 18, 12, 210), outline=SLOT_FRAME, width=4)
    d.rounded_rectangle((6, 6, 81, 81), 9, outline=(110, 80, 44), width=1)
    save(slot, out, "data/ui/textures/slot.png")

    arrows = Sprite(96, 48)
    for i, points in enumerate(([(36, 6), (10, 24), (36, 42)], [(60, 6), (86, 24), (60, 42)])):
        arrows.ellipse((i * 48 + 2, 2, i * 48 + 46, 46), (60, 40, 24))
        arrows.polygon(points, SLOT_FRAME)
    bullets = Sprite(32, 16)
    bullets.ellipse((2, 2, 14, 14), (255, 226, 120))
    bullets.ellipse((20, 4, 28, 12), (120, 96, 70))
    sheet = Image.new("RGBA", (128, 48), (0, 0, 0, 0))
    sheet.paste(arrows.done(1), (0, 0))
    sheet.paste(bullets.done(1), (96, 0))
    save(sheet, out, "data/ui/textures/pager.png")

    # The dialog box: parchment with a name plate; the message box; the achievement notice.
    parchment(800, 228, "data/ui/textures/dialog.png", out)
    parchment(560, 260, "data/ui/textures/message.png", out)
    notice = Image.new("RGBA", (420, 84), (0, 0, 0, 0))
    d = ImageDraw.Draw(notice)
    d.rounded_rectangle((2, 2, 417, 81), 18, fill=NOTICE_BACK + (236,), outline=(214, 180, 90), width=3)
    cup = Sprite(64, 64)
    cup.polygon([(14, 10), (50, 10), (46, 34), (32, 42), (18, 34)], (240, 200, 70))
    cup.rect((28, 40, 36, 50), (200, 160, 50))
    cup.rect((20, 50, 44, 56), (200, 160, 50), 2)
    cup.arc((4, 12, 20, 30), 90, 270, (240, 200, 70), 3)
    cup.arc((44, 12, 60, 30), 270, 90, (240, 200, 70), 3)
    cup.ellipse((22, 14, 28, 22), (255, 240, 180))
    notice.paste(cup.done(1), (12, 10), cup.done(1))
    save(notice, out, "data/ui/textures/notice.png")

    cursors(out)

    spark = Sprite(16, 16)
    spark.ellipse((1, 1, 15, 15), (255, 240, 160, 150))
    spark.polygon([(8, 0), (9.5, 6.5), (16, 8), (9.5, 9.5), (8, 16), (6.5, 9.5), (0, 8), (6.5, 6.5)], (255, 255, 230))
    save(spark.done(0), out, "data/ui/particles/sparkle.png")


def parchment(w, h, path, out):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, w - 1, h - 1), 18, fill=255)
    paper = vgradient((w, h), (246, 236, 206), (224, 206, 166))
    rng = random.Random(w * 31 + h)
    d = ImageDraw.Draw(paper)
    for _ in range(w * h // 300):
        x, y = rng.randrange(w), rng.randrange(h)
        d.point((x, y), fill=(210, 190, 150))
    paper.paste((150, 110, 60), (0, 0), ImageChops.invert(radial((w, h), (w / 2, h / 2), max(w, h) * 0.7, 255, 190)))
    image.paste(paper, (0, 0), mask)
    ImageDraw.Draw(image).rounded_rectangle((0, 0, w - 1, h - 1), 18, outline=(110, 76, 40), width=4)
    ImageDraw.Draw(image).rounded_rectangle((8, 8, w - 9, h - 9), 12, outline=(176, 140, 90), width=1)
    save(image, out, path)


def cursors(out):
    """The cursors drawn by the game: the arrow, and look, take and use over what reacts (48 x 48,
    the hot spot at the top left corner)."""
    arrow = Sprite(48, 48)
    arrow.polygon([(2, 2), (2, 34), (11, 26), (18, 40), (24, 37), (17, 24), (29, 24)], (250, 246, 236))
    save(arrow.done(2), out, "data/ui/cursors/arrow.png")

    take = Sprite(48, 48)
    take.polygon([(2, 2), (2, 18), (7, 14), (18, 4)], (250, 246, 236))
    take.rect((14, 20, 40, 44), CURSOR_TAKE, 8)
    for i in range(4):
        take.rect((14 + i * 7, 10 + (i % 3) * 2, 20 + i * 7, 26), CURSOR_TAKE, 3)
    take.rect((8, 24, 16, 36), CURSOR_TAKE, 3)
    take.line([(18, 30), (36, 30)], shade(CURSOR_TAKE, 0.7), 1.5)
    save(take.done(2), out, "data/ui/cursors/take.png")

    look = Sprite(48, 48)
    look.polygon([(2, 2), (2, 18), (7, 14), (18, 4)], (250, 246, 236))
    look.line([(34, 34), (44, 44)], (90, 60, 40), 6)
    look.ellipse((12, 12, 38, 38), (70, 50, 34))
    look.ellipse((16, 16, 34, 34), CURSOR_LOOK)
    look.ellipse((19, 19, 25, 25), (220, 240, 255))
    save(look.done(2), out, "data/ui/cursors/look.png")

    use = Sprite(48, 48)
    use.polygon([(2, 2), (2, 18), (7, 14), (18, 4)], (250, 246, 236))
    for a in range(0, 360, 45):
        t = math.radians(a)
        use.line([(28 + 10 * math.cos(t), 28 + 10 * math.sin(t)), (28 + 17 * math.cos(t), 28 + 17 * math.sin(t))],
                 CURSOR_USE, 6)
    use.ellipse((14, 14, 42, 42), CURSOR_USE)
    use.ellipse((23, 23, 33, 33), (60, 40, 20))
    save(use.done(2), out, "data/ui/cursors/use.png")


# ---- the menu chapter ----

def night_back(top, bottom, stars=True):
    back = vgradient((1024, 768), top, bottom)
    d = ImageDraw.Draw(back)
    rng = random.Random(7)
    if stars:
        for _ in range(160):
            x, y = rng.randrange(1024), rng.randrange(420)
            b = rng.randrange(120, 255)
            d.point((x, y), fill=(b, b, min(255, b + 20)))
    return back


def menu_pictures(out):
    back = night_back((10, 14, 36), (40, 48, 92))
    glow(back, (820, 150), 110, (230, 230, 200), 120)
    d = ImageDraw.Draw(back)
    d.ellipse((780, 110, 860, 190), fill=(240, 236, 214))
    # A house on a hill, its windows lit.
    d.polygon([(0, 640), (200, 560), (520, 590), (800, 540), (1024, 600), (1024, 768), (0, 768)], fill=(14, 18, 30))
    d.polygon([(140, 580), (140, 420), (250, 330), (360, 420), (360, 590)], fill=(22, 24, 38))
    d.rectangle((300, 330, 324, 390), fill=(22, 24, 38))
    for x, y in ((170, 450), (270, 450), (170, 510), (270, 510)):
        d.rectangle((x, y, x + 30, y + 36), fill=(250, 200, 100))
        glow(back, (x + 15, y + 18), 60, (250, 190, 90), 70)
    d = ImageDraw.Draw(back)
    d.rectangle((212, 520, 242, 590), fill=(70, 44, 26))
    back.paste((0, 0, 0), (0, 0), ImageChops.invert(radial((1024, 768), (512, 384), 700, 255, 150)))
    save(back, out, "data/chapters/menu/textures/mainmenu.png")

    end = vgradient((1024, 768), (20, 60, 42), (8, 26, 18))
    glow(end, (512, 420), 260, (240, 200, 90), 110)
    emblem = Sprite(300, 300)
    emblem.ellipse((20, 20, 280, 280), (200, 150, 40))
    emblem.ellipse((34, 34, 266, 266), (240, 200, 80))
    emblem.ellipse((70, 70, 230, 230), (28, 70, 48))
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    e = emblem.done(3)
    layer.paste(e, (362, 270), e)
    k = item_key(180)
    layer.paste(k, (422, 330), k)
    place(end, layer, True, (8, 10), 10, 140)
    save(end, out, "data/chapters/menu/textures/end.png")


# ---- the house: the hall and the study ----

def wall_and_floor(base, wall_top, wall_bottom, floor_near, floor_far, horizon=400, paper=True):
    w, h = base.size
    base.paste(vgradient((w, horizon), wall_top, wall_bottom), (0, 0))
    d = ImageDraw.Draw(base)
    if paper:
        for x in range(0, w, 48):
            d.line((x, 0, x, horizon), fill=shade(wall_bottom, 0.92), width=2)
            for y in range(24, horizon - 100, 64):
                d.ellipse((x + 20, y, x + 28, y + 10), fill=shade(wall_bottom, 1.08))
    # Panelling below the dado rail.
    d.rectangle((0, horizon - 120, w, horizon), fill=(92, 56, 32))
    d.rectangle((0, horizon - 126, w, horizon - 118), fill=(132, 86, 48))
    d.line((0, horizon - 118, w, horizon - 118), fill=(60, 34, 18), width=2)
    for x in range(10, w, 128):
        d.rectangle((x + 8, horizon - 106, x + 116, horizon - 14), fill=(80, 48, 26))
        d.line((x + 8, horizon - 106, x + 116, horizon - 106), fill=(56, 32, 16), width=3)
        d.line((x + 8, horizon - 14, x + 116, horizon - 14), fill=(126, 82, 46), width=3)
    d.rectangle((0, horizon - 8, w, horizon), fill=(60, 36, 20))
    # The floor: planks running towards the viewer.
    floor = vgradient((w, h - horizon), floor_far, floor_near)
    base.paste(floor, (0, horizon))
    for i in range(-12, 13):
        x0 = w / 2 + i * 60
        x1 = w / 2 + i * 150
        d.line((x0, horizon, x1, h), fill=shade(floor_far, 0.7), width=2)
    for y in (430, 470, 525, 595, 680):
        d.line((0, y, w, y), fill=shade(floor_far, 0.78), width=1)


def hall_pictures(out):
    hall = Image.new("RGB", (1024, 768))
    wall_and_floor(hall, (64, 70, 54), (100, 104, 78), (92, 58, 34), (122, 80, 46))
    d = ImageDraw.Draw(hall)

    # The window and the light it lets in.
    d.rectangle((84, 46, 276, 290), fill=(70, 44, 26))
    sky = vgradient((168, 220), (170, 206, 236), (250, 228, 178))
    hall.paste(sky, (96, 58))
    d = ImageDraw.Draw(hall)
    d.rectangle((176, 58, 186, 278), fill=(70, 44, 26))
    d.rectangle((96, 162, 264, 170), fill=(70, 44, 26))
    d.rectangle((74, 286, 286, 300), fill=(132, 86, 48))
    light = Image.new("L", (1024, 768), 0)
    ImageDraw.Draw(light).polygon([(96, 300), (264, 300), (520, 660), (180, 660)], fill=70)
    light = light.filter(ImageFilter.GaussianBlur(18))
    hall.paste((255, 236, 180), (0, 0), light)
    glow(hall, (180, 170), 260, (255, 230, 170), 60)

    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)

    # A painting and a clock on the wall.
    ld.rectangle((318, 64, 478, 186), fill=(150, 110, 40, 255), outline=OUTLINE + (255,), width=3)
    land = vgradient((136, 98), (120, 160, 190), (210, 190, 140))
    layer.paste(land, (330, 76))
    ld.polygon([(330, 150), (380, 110), (420, 140), (466, 104), (466, 174), (330, 174)], fill=(70, 96, 62, 255))
    ld.ellipse((300 + 200, 90, 300 + 244, 134), fill=(120, 80, 40, 255), outline=OUTLINE + (255,), width=3)
    ld.ellipse((508, 98, 536, 126), fill=(240, 230, 200, 255))
    ld.line((522, 112, 522, 102), fill=OUTLINE + (255,), width=2)
    ld.line((522, 112, 530, 114), fill=OUTLINE + (255,), width=2)
    place(hall, layer, True, (5, 6), 4, 110)

    # The bookcase with its shelves of books, a jug and a candlestick among which the hook lies.
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    ld.rectangle((560, 60, 770, 420), fill=(84, 50, 28, 255), outline=OUTLINE + (255,), width=3)
    ld.rectangle((574, 74, 756, 410), fill=(46, 28, 16, 255))
    rng = random.Random(3)
    spines = [(150, 40, 40), (40, 80, 120), (60, 110, 60), (170, 130, 60), (110, 60, 110), (90, 90, 96),
              (130, 90, 50), (40, 60, 50)]
    for shelf, y in enumerate((150, 230, 320, 404)):
        ld.rectangle((574, y, 756, y + 8), fill=(110, 70, 40, 255))
        x = 580
        while x < 740:
            bw = rng.randrange(10, 20)
            bh = rng.randrange(50, 70)
            if shelf == 1 and 600 < x < 700:   # room for the jug, the candlestick and the hook
                x = 700
                continue
            colour = rng.choice(spines)
            ld.rectangle((x, y - bh, x + bw, y), fill=colour + (255,), outline=shade(colour, 0.5) + (255,))
            ld.line((x + 2, y - bh + 8, x + bw - 2, y - bh + 8), fill=(214, 190, 120, 255))
            x += bw + 1
    # On the second shelf: a pewter jug and a candlestick, the same grey as the hook.
    ld.polygon([(604, 228), (600, 188), (612, 178), (634, 178), (640, 188), (636, 228)],
               fill=(140, 146, 160, 255), outline=(60, 64, 76, 255))
    ld.arc((630, 186, 652, 212), 270, 90, fill=(120, 126, 140, 255), width=4)
    ld.rectangle((680, 214, 700, 228), fill=(150, 154, 168, 255), outline=(60, 64, 76, 255))
    ld.rectangle((686, 176, 694, 214), fill=(150, 154, 168, 255), outline=(60, 64, 76, 255))
    ld.rectangle((687, 160, 693, 176), fill=(240, 232, 210, 255))
    place(hall, layer, True, (8, 6), 8, 130)

    # The desk with its lamp, papers, an inkwell and a pile of books; a chair before it.
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    ld.polygon([(286, 372), (526, 372), (540, 396), (272, 396)], fill=(130, 82, 44, 255), outline=OUTLINE + (255,))
    ld.rectangle((272, 396, 540, 414), fill=(96, 58, 30, 255), outline=OUTLINE + (255,))
    ld.rectangle((282, 414, 300, 500), fill=(86, 52, 28, 255), outline=OUTLINE + (255,))
    ld.rectangle((512, 414, 530, 500), fill=(86, 52, 28, 255), outline=OUTLINE + (255,))
    ld.rectangle((330, 414, 480, 446), fill=(104, 64, 34, 255), outline=OUTLINE + (255,))
    ld.ellipse((398, 424, 412, 436), fill=(200, 160, 60, 255))
    ld.polygon([(320, 378), (360, 374), (366, 388), (326, 392)], fill=(236, 228, 206, 255), outline=(150, 140, 120, 255))
    ld.ellipse((380, 372, 396, 388), fill=(30, 30, 50, 255), outline=OUTLINE + (255,))
    for i, colour in enumerate(((150, 40, 40), (40, 80, 120), (170, 130, 60))):
        ld.rectangle((420 + i * 2, 368 - i * 12, 470 - i * 3, 380 - i * 12), fill=colour + (255,), outline=OUTLINE + (255,))
    ld.rectangle((492, 320, 498, 378), fill=(60, 60, 60, 255))
    ld.polygon([(474, 300), (516, 300), (526, 330), (464, 330)], fill=(60, 120, 70, 255), outline=OUTLINE + (255,))
    ld.rectangle((484, 376, 506, 382), fill=(60, 60, 60, 255))
    place(hall, layer, True, (10, 10), 8, 140)
    glow(hall, (495, 345), 120, (255, 230, 160), 70)

    # The rug, with gold in its border, where the key lies.
    rug = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    rd = ImageDraw.Draw(rug)
    rd.polygon([(250, 520), (700, 520), (780, 640), (170, 640)], fill=(120, 34, 30, 255), outline=(60, 14, 10, 255))
    rd.polygon([(270, 530), (680, 530), (750, 630), (200, 630)], fill=(150, 54, 40, 255), outline=(214, 170, 70, 255))
    rd.polygon([(300, 548), (650, 548), (706, 614), (248, 614)], fill=(98, 30, 36, 255), outline=(214, 170, 70, 255))
    for x in range(290, 700, 36):
        rd.ellipse((x, 576, x + 14, 586), fill=(214, 170, 70, 255))
        rd.line((x - 6, 581, x + 20, 581), fill=(196, 150, 60, 255), width=2)
    place(hall, rug, True, (0, 6), 6, 80)

    # Clutter on the floor: a chest, a crate, a barrel, a plant, a stool, a boot pair, a lantern, a
    # stack of books, an umbrella stand with a cane, and the basket in which the rope lies.
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    ld.rectangle((40, 470, 200, 560), fill=(110, 66, 34, 255), outline=OUTLINE + (255,), width=3)
    ld.rounded_rectangle((40, 440, 200, 480), 16, fill=(130, 80, 42, 255), outline=OUTLINE + (255,), width=3)
    for x in (70, 170):
        ld.rectangle((x - 4, 440, x + 4, 560), fill=(190, 150, 70, 255))
    ld.rectangle((112, 480, 128, 500), fill=(214, 180, 90, 255), outline=OUTLINE + (255,))
    ld.rectangle((830, 450, 960, 560), fill=(164, 124, 76, 255), outline=OUTLINE + (255,), width=3)
    for y in (470, 500, 530):
        ld.line((830, y, 960, y), fill=(120, 86, 50, 255), width=3)
    ld.line((830, 450, 960, 560), fill=(120, 86, 50, 255), width=4)
    ld.ellipse((34, 596, 134, 620), fill=(96, 60, 32, 255), outline=OUTLINE + (255,), width=2)
    ld.rectangle((40, 560, 128, 608), fill=(118, 76, 40, 255), outline=OUTLINE + (255,), width=2)
    ld.ellipse((40, 550, 128, 572), fill=(138, 92, 52, 255), outline=OUTLINE + (255,), width=2)
    for y in (568, 596):
        ld.line((40, y, 128, y), fill=(70, 70, 76, 255), width=3)
    ld.polygon([(902, 600), (946, 600), (938, 650), (910, 650)], fill=(170, 90, 60, 255), outline=OUTLINE + (255,))
    for a in range(-70, 80, 20):
        t = math.radians(a - 90)
        ld.line((924, 600, 924 + 50 * math.cos(t), 596 + 56 * math.sin(t)), fill=(60, 130, 60, 255), width=7)
    ld.ellipse((206, 560, 262, 574), fill=(120, 80, 40, 255), outline=OUTLINE + (255,))
    for x in (212, 252):
        ld.line((x, 570, x - 2 if x < 230 else x + 2, 620), fill=(100, 66, 34, 255), width=5)
    ld.polygon([(574, 610), (600, 610), (604, 646), (620, 652), (620, 660), (574, 660)], fill=(60, 40, 30, 255),
               outline=OUTLINE + (255,))
    ld.polygon([(626, 614), (650, 614), (654, 648), (670, 654), (670, 662), (626, 662)], fill=(70, 46, 34, 255),
               outline=OUTLINE + (255,))
    ld.rectangle((970, 360, 1000, 400), fill=(60, 60, 66, 255), outline=OUTLINE + (255,))
    ld.rectangle((974, 364, 996, 396), fill=(250, 210, 120, 255))
    ld.polygon([(966, 360), (1004, 360), (985, 344)], fill=(60, 60, 66, 255), outline=OUTLINE + (255,))
    for i, colour in enumerate(((40, 80, 120), (150, 40, 40), (60, 110, 60))):
        ld.rectangle((330 + i * 4, 640 - i * 14, 400 - i * 2, 654 - i * 14), fill=colour + (255,), outline=OUTLINE + (255,))
    ld.rectangle((782, 440, 810, 512), fill=(60, 70, 80, 255), outline=OUTLINE + (255,))
    ld.line((792, 380, 792, 450), fill=(80, 50, 30, 255), width=5)
    ld.arc((784, 368, 804, 392), 180, 360, fill=(80, 50, 30, 255), width=5)
    # The basket behind the rope (its front is a separate picture laid over the rope).
    ld.rounded_rectangle((694, 540, 804, 636), 12, fill=(150, 108, 56, 255), outline=OUTLINE + (255,), width=3)
    ld.ellipse((694, 528, 804, 556), fill=(90, 62, 30, 255), outline=OUTLINE + (255,), width=3)
    place(hall, layer, True, (10, 8), 8, 140)
    glow(hall, (985, 380), 70, (255, 210, 120), 90)

    # The list of what to find: a sheet of paper pinned on the wall.
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    sheet = Image.open(os.path.join(out, "data/ui/textures/message.png")).resize((224, 300), Image.LANCZOS)
    layer.paste(sheet, (780, 40), sheet)
    ImageDraw.Draw(layer).ellipse((884, 46, 900, 62), fill=(180, 40, 40, 255), outline=OUTLINE + (255,))
    place(hall, layer, True, (6, 8), 6, 140)

    hall.paste((0, 0, 0), (0, 0), ImageChops.invert(radial((1024, 768), (512, 360), 760, 255, 170)))
    save(hall, out, "data/chapters/house/textures/hall.png")

    # What partly covers the hidden things: a cushion on the key, the basket's front over the rope,
    # a leaning book over the hook; and the sign to the study.
    covers = Image.new("RGBA", (256, 128), (0, 0, 0, 0))
    cushion = Sprite(72, 56)
    cushion.rect((4, 8, 68, 50), (60, 90, 140), 16)
    cushion.rect((10, 14, 62, 44), (84, 118, 170), 12)
    cushion.ellipse((32, 25, 40, 33), (214, 170, 70))
    covers.paste(cushion.done(2), (0, 0))
    front = Sprite(116, 60)
    front.rect((2, 8, 114, 58), (150, 108, 56), 10)
    for y in range(14, 56, 10):
        front.line([(6, y), (110, y)], (112, 78, 38), 2)
    for x in range(10, 110, 14):
        front.line([(x, 10), (x + 4, 56)], (176, 132, 74), 2)
    covers.paste(front.done(2), (80, 0))
    book = Sprite(40, 72)
    book.polygon([(20, 2), (36, 6), (20, 70), (4, 66)], (60, 110, 60))
    book.line([(22, 10), (10, 60)], (214, 190, 120), 2)
    covers.paste(book.done(2), (200, 0))
    sign = Sprite(96, 64)
    sign.rect((4, 14, 70, 50), (130, 86, 48), 6)
    sign.polygon([(66, 6), (92, 32), (66, 58)], (130, 86, 48))
    sign.polygon([(14, 26), (54, 26), (54, 20), (72, 32), (54, 44), (54, 38), (14, 38)], (250, 230, 170))
    covers.paste(sign.done(2), (0, 64))
    save(covers, out, "data/chapters/house/textures/objects.png")


def study_pictures(out):
    study = Image.new("RGB", (1024, 768))
    wall_and_floor(study, (40, 52, 60), (70, 86, 92), (70, 46, 30), (100, 68, 42), horizon=500)
    glow(study, (860, 80), 300, (255, 220, 160), 60)
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    # The door (left), framed, with its brass handle.
    ld.rectangle((66, 146, 294, 500), fill=(64, 38, 20, 255), outline=OUTLINE + (255,), width=3)
    ld.rectangle((80, 160, 280, 500), fill=(120, 70, 32, 255), outline=OUTLINE + (255,), width=2)
    for y0, y1 in ((180, 310), (330, 480)):
        ld.rectangle((98, y0, 170, y1), fill=(104, 60, 28, 255), outline=(70, 40, 18, 255), width=3)
        ld.rectangle((190, y0, 262, y1), fill=(104, 60, 28, 255), outline=(70, 40, 18, 255), width=3)
    ld.ellipse((242, 330, 262, 350), fill=(226, 178, 52, 255), outline=OUTLINE + (255,))
    ld.rectangle((246, 352, 258, 372), fill=(200, 150, 40, 255), outline=OUTLINE + (255,))
    # The desk.
    ld.polygon([(440, 370), (720, 370), (740, 392), (420, 392)], fill=(120, 74, 40, 255), outline=OUTLINE + (255,))
    ld.rectangle((420, 392, 740, 420), fill=(96, 58, 34, 255), outline=OUTLINE + (255,))
    ld.rectangle((430, 420, 590, 500), fill=(86, 52, 30, 255), outline=OUTLINE + (255,))
    for y in (440, 470):
        ld.rectangle((446, y, 574, y + 22), fill=(100, 62, 36, 255), outline=OUTLINE + (255,))
        ld.ellipse((504, y + 8, 514, y + 16), fill=(214, 170, 70, 255))
    ld.rectangle((710, 420, 730, 540), fill=(86, 52, 30, 255), outline=OUTLINE + (255,))
    ld.polygon([(520, 364), (560, 360), (566, 374), (526, 378)], fill=(236, 228, 206, 255))
    ld.rectangle((640, 340, 660, 370), fill=(240, 232, 210, 255), outline=OUTLINE + (255,))
    # The portrait in its oval frame: a stern lady.
    ld.ellipse((772, 120, 952, 360), fill=(170, 130, 40, 255), outline=OUTLINE + (255,), width=3)
    ld.ellipse((788, 138, 936, 342), fill=(60, 30, 46, 255))
    ld.polygon([(800, 342), (820, 270), (862, 250), (904, 270), (924, 342)], fill=(120, 30, 60, 255))
    ld.ellipse((832, 176, 892, 250), fill=(236, 204, 176, 255))
    ld.chord((826, 160, 898, 230), 180, 360, fill=(70, 40, 30, 255))
    ld.ellipse((846, 204, 854, 210), fill=(40, 30, 30, 255))
    ld.ellipse((870, 204, 878, 210), fill=(40, 30, 30, 255))
    ld.line((852, 232, 872, 232), fill=(150, 70, 70, 255), width=2)
    # A shelf and a window.
    ld.rectangle((340, 120, 700, 132), fill=(110, 70, 40, 255), outline=OUTLINE + (255,))
    rng = random.Random(5)
    x = 350
    while x < 690:
        bw, bh = rng.randrange(10, 18), rng.randrange(40, 60)
        colour = rng.choice(((150, 40, 40), (40, 80, 120), (60, 110, 60), (170, 130, 60)))
        ld.rectangle((x, 120 - bh, x + bw, 120), fill=colour + (255,), outline=shade(colour, 0.5) + (255,))
        x += bw + 2
    place(study, layer, True, (10, 10), 8, 140)
    glow(study, (650, 330), 90, (255, 220, 150), 80)
    study.paste((0, 0, 0), (0, 0), ImageChops.invert(radial((1024, 768), (512, 360), 760, 255, 170)))
    save(study, out, "data/chapters/house/textures/study.png")


# ---- the arena ----

def gem(kind, colour):
    sp = Sprite(64, 64)
    light, dark = shade(colour, 1.45), shade(colour, 0.55)
    shapes = {
        "A": [(32, 4), (60, 32), (32, 60), (4, 32)],
        "B": [(18, 6), (46, 6), (60, 32), (46, 58), (18, 58), (4, 32)],
        "C": None,
        "D": [(32, 4), (40, 22), (60, 24), (44, 38), (50, 58), (32, 48), (14, 58), (20, 38), (4, 24), (24, 22)],
        "E": [(32, 4), (58, 18), (58, 46), (32, 60), (6, 46), (6, 18)],
    }
    points = shapes[kind]
    if points is None:
        sp.ellipse((5, 5, 59, 59), dark)
        sp.ellipse((7, 7, 57, 57), colour)
        sp.ellipse((16, 14, 40, 34), light)
    else:
        sp.polygon(points, dark)
        inner = [(32 + (x - 32) * 0.9, 32 + (y - 32) * 0.9) for x, y in points]
        sp.polygon(inner, colour)
        top = [(x, y) for x, y in inner if y <= 32] + [(32, 32)]
        sp.polygon(top, light)
        sp.polygon([(32 + (x - 32) * 0.45, 30 + (y - 32) * 0.45) for x, y in points], colour)
    sp.ellipse((20, 14, 28, 22), (255, 255, 255, 220))
    return sp.done(2)


def arena_pictures(out):
    gems = Image.new("RGBA", (448, 64), (0, 0, 0, 0))
    for i, kind in enumerate("ABCDE"):
        gems.paste(gem(kind, GEMS[kind]), (i * 64, 0))
    # The bars: solid blocks whose inner part is the picture, so that stretching it blurs no edge.
    gems.paste(Image.new("RGBA", (24, 64), ENEMY_BAR + (255,)), (320, 0))
    gems.paste(Image.new("RGBA", (24, 64), TIME_BAR + (255,)), (352, 0))
    save(gems, out, "data/chapters/arena/textures/gems.png")

    # The interface layer: a dark band with two bar troughs.
    gui = Image.new("RGBA", (1024, 100), (0, 0, 0, 0))
    d = ImageDraw.Draw(gui)
    d.rounded_rectangle((96, 8, 928, 92), 20, fill=(16, 12, 28, 220), outline=(150, 120, 200, 255), width=3)
    for x in (186, 596):
        d.rounded_rectangle((x - 4, 48, x + 308, 80), 8, fill=(40, 34, 56, 255), outline=(10, 8, 16, 255), width=2)
    save(gui, out, "data/chapters/arena/textures/gui.png")

    frame = Image.new("RGBA", (80, 80), (0, 0, 0, 0))
    d = ImageDraw.Draw(frame)
    d.rounded_rectangle((1, 1, 78, 78), 12, outline=(40, 24, 0, 255), width=8)
    d.rounded_rectangle((3, 3, 76, 76), 10, outline=SELECTION + (255,), width=5)
    save(frame, out, "data/chapters/arena/textures/selection.png")

    back = vgradient((1024, 768), (26, 20, 44), (60, 40, 70))
    d = ImageDraw.Draw(back)
    for y in range(0, 768, 48):
        for x in range((y // 48 % 2) * 48, 1024, 96):
            d.rectangle((x, y, x + 94, y + 46), outline=(20, 16, 34), width=2)
    glow(back, (512, 392), 420, (120, 90, 160), 90)
    layer = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    ld.rounded_rectangle((260, 132, 764, 636), 24, fill=(30, 24, 48, 255), outline=(170, 140, 220, 255), width=5)
    for c in range(6):
        for r in range(6):
            x, y = 272 + c * 80, 144 + r * 80
            ld.rounded_rectangle((x + 2, y + 2, x + 78, y + 78), 10,
                                 fill=(44, 36, 66, 255) if (c + r) % 2 else (38, 30, 58, 255))
    place(back, layer, True, (10, 12), 10, 160)
    back.paste((0, 0, 0), (0, 0), ImageChops.invert(radial((1024, 768), (512, 384), 760, 255, 160)))
    save(back, out, "data/chapters/arena/textures/fight.png")


# ---- the cross-promotion screens ----

def titled(image, text, size, colour=(255, 255, 255), centre=None, serif=True):
    d = ImageDraw.Draw(image)
    f = font(size, True, serif)
    box = d.textbbox((0, 0), text, font=f)
    w, h = box[2] - box[0], box[3] - box[1]
    cx, cy = centre or (image.width / 2, image.height / 2)
    x, y = cx - w / 2 - box[0], cy - h / 2 - box[1]
    d.text((x + 2, y + 3), text, font=f, fill=(0, 0, 0))
    d.text((x, y), text, font=f, fill=colour)


def thumbnail_scene(game, colour, w, h):
    image = vgradient((w, h), shade(colour, 0.45), shade(colour, 1.2))
    d = ImageDraw.Draw(image)
    if game == "vorndemo":
        d.polygon([(40, h - 30), (40, 70), (110, 30), (180, 70), (180, h - 30)], fill=shade(colour, 0.3))
        for x in (60, 130):
            d.rectangle((x, 90, x + 26, 118), fill=(250, 210, 120))
    elif game == "lanternkeep":
        d.rectangle((130, 30, 190, h - 30), fill=shade(colour, 0.3))
        d.polygon([(120, 30), (200, 30), (160, 4)], fill=shade(colour, 0.25))
        d.ellipse((146, 50, 174, 78), fill=(255, 226, 140))
        glow(image, (160, 64), 70, (255, 226, 140), 110)
    else:
        for i in range(5):
            d.arc((-40 + i * 70, h - 80, 60 + i * 70, h + 10), 180, 360, fill=(230, 240, 255), width=4)
        d.ellipse((230, 24, 280, 74), fill=(250, 240, 210))
    d = ImageDraw.Draw(image)
    d.rectangle((0, h - 40, w, h), fill=(0, 0, 0))
    return image


def kudrel_pictures(out):
    games = os.path.join(out, "data/kudrel/games/local/games")
    for game, (title, colour) in GAMES.items():
        thumb = thumbnail_scene(game, colour, 320, 180)
        titled(thumb, title, 24, centre=(160, 160), serif=False)
        ImageDraw.Draw(thumb).rectangle((0, 0, 319, 179), outline=(240, 220, 170), width=3)
        thumb.save(os.path.join(games, game, "thumbnail.png"))
        logo = Image.new("RGBA", (256, 96), (0, 0, 0, 0))
        plate = Image.new("L", (256, 96), 0)
        ImageDraw.Draw(plate).rounded_rectangle((0, 0, 255, 95), 20, fill=255)
        logo.paste(vgradient((256, 96), shade(colour, 1.25), shade(colour, 0.6)), (0, 0), plate)
        ImageDraw.Draw(logo).rounded_rectangle((2, 2, 253, 93), 18, outline=(250, 230, 180), width=3)
        titled(logo, title, 34 if len(title) < 11 else 28)
        logo.save(os.path.join(games, game, "logo.png"))

    # Slides of the game: the stepping slideshow's four pictures and the moving strip's.
    rooms = [("The hall", (130, 90, 50)), ("The study", (60, 90, 100)), ("The arena", (110, 70, 160)),
             ("The end", (60, 130, 80))]
    shots = Image.new("RGB", (1600, 250))
    strip = Image.new("RGB", (1040, 150))
    for i, (caption, colour) in enumerate(rooms):
        slide = vgradient((400, 250), shade(colour, 1.3), shade(colour, 0.45))
        d = ImageDraw.Draw(slide)
        d.rectangle((40, 30, 360, 180), fill=shade(colour, 0.3), outline=(240, 220, 170), width=3)
        art = [item_key(96), item_rope(96), gem("A", GEMS["A"]).resize((96, 96)), item_letter(96)][i]
        slide.paste(art, (152, 58), art)
        titled(slide, caption, 26, centre=(200, 214), serif=False)
        shots.paste(slide, (i * 400, 0))
        strip.paste(slide.resize((240, 150), Image.LANCZOS), (i * 260, 0))
        strip.paste((16, 18, 30), (i * 260 + 240, 0, i * 260 + 260, 150))
    save(shots, out, "data/kudrel/system/upsell/shots.png")
    save(strip, out, "data/kudrel/system/upsell/strip.png")
    dots = Sprite(32, 16)
    dots.ellipse((2, 2, 14, 14), (255, 226, 120))
    dots.ellipse((20, 4, 28, 12), (130, 130, 150))
    save(dots.done(1), out, "data/kudrel/system/upsell/dots.png")
    back = vgradient((1024, 768), (20, 22, 40), (8, 8, 16))
    glow(back, (512, 200), 460, (80, 70, 120), 80)
    save(back, out, "data/kudrel/system/upsell/back.png")
    buttons = Image.new("RGBA", (200, 210), (0, 0, 0, 0))
    for i, (top, bottom) in enumerate((((90, 180, 90), (40, 110, 50)), ((90, 110, 170), (50, 66, 120)),
                                       ((130, 130, 140), (80, 80, 90)))):
        mask = Image.new("L", (200, 70), 0)
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, 199, 69), 16, fill=255)
        buttons.paste(vgradient((200, 70), top, bottom), (0, i * 70), mask)
        ImageDraw.Draw(buttons).rounded_rectangle((1, i * 70 + 1, 198, i * 70 + 68), 16, outline=(20, 20, 30), width=3)
    save(buttons, out, "data/kudrel/system/upsell/buttons.png")

    mg = Image.new("RGBA", (240, 64), (0, 0, 0, 0))
    mask = Image.new("L", (240, 64), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, 239, 63), 18, fill=255)
    mg.paste(vgradient((240, 64), (230, 120, 60), (160, 60, 20)), (0, 0), mask)
    ImageDraw.Draw(mg).rounded_rectangle((1, 1, 238, 62), 18, outline=(250, 220, 170), width=3)
    save(mg, out, "data/kudrel/system/more-games/play.png")
    mgb = night_back((10, 14, 36), (36, 40, 76))
    d = ImageDraw.Draw(mgb)
    d.rounded_rectangle((332, 200, 692, 652), 18, fill=(20, 24, 44), outline=(120, 110, 160), width=3)
    titled(mgb, "More games by Belmir", 26, (230, 220, 190), centre=(512, 176), serif=False)
    save(mgb, out, "data/kudrel/system/more-games/back.png")


def action_map(out):
    """The study's clickable regions on a 256 x 167 map stretched over the room: door, desk, portrait."""
    width, height = 256, 167
    regions = [
        # colour, rectangle in map pixels, shape
        (0xFF8000, (20, 40, 69, 124), "rect"),
        (0x00FF80, (105, 95, 184, 124), "rect"),
        (0x8000FF, (195, 32, 235, 87), "ellipse"),
    ]
    body = bytearray()
    total = 0
    for colour, (x1, y1, x2, y2), shape in regions:
        w, h = x2 - x1 + 1, y2 - y1 + 1
        bits = bytearray((w * h + 7) // 8)
        for yy in range(h):
            for xx in range(w):
                inside = shape == "rect" or ((xx + 0.5) / w - 0.5) ** 2 + ((yy + 0.5) / h - 0.5) ** 2 < 0.25
                if inside:
                    i = yy * w + xx
                    bits[i // 8] |= 0x80 >> (i % 8)
        body += struct.pack("<I6hi", colour, x1, y1, x2, y2, (x1 + x2) // 2, (y1 + y2) // 2, len(bits))
        body += bits
        total += len(bits)
    path = os.path.join(out, "data/chapters/house/action_maps/study.amp")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"BelmirAMPv3" + struct.pack("<iiii", len(regions), width, height, total) + body)


# ---- sounds, video, fonts ----

def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        fail("'%s' failed:\n%s" % (" ".join(command), result.stderr.decode(errors="replace")[-2000:]))


def sounds(out):
    def sox(target, *effects):
        path = os.path.join(out, target)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        depth = ["-b", "16"] if target.endswith(".wav") else []
        run(["sox", "-n", "-r", "22050", "-c", "1"] + depth + [path] + list(effects))

    sox("data/chapters/house/audio/ambient/ambience.ogg",
        "synth", "4", "brownnoise", "lowpass", "600", "vol", "0.4", "fade", "0.3", "4", "0.3")
    click = ["synth", "0.06", "sine", "1200", "fade", "0", "0.06", "0.05", "vol", "0.5"]
    sox("data/ui/audio/fx/click.wav", *click)
    sox("data/chapters/arena/audio/fx/click.wav", *click)
    sox("data/chapters/arena/audio/fx/match.wav", "synth", "0.25", "sine", "660-990", "fade", "0", "0.25", "0.1", "vol", "0.5")
    sox("data/ui/audio/fx/minigame_solved.wav",
        "synth", "0.6", "sine", "523", "sine", "659", "fade", "0", "0.6", "0.3", "vol", "0.4")


def clip(out):
    """Two seconds at 25 frames a second: a lantern's light crossing a dark corridor (640 x 480, the
    size the study frames it at)."""
    folder = os.path.join(out, "data/chapters/house/video")
    os.makedirs(folder, exist_ok=True)
    corridor = vgradient((640, 480), (20, 16, 30), (40, 30, 26))
    d = ImageDraw.Draw(corridor)
    for x in range(0, 640, 80):
        d.line((x, 360, 320 + (x - 320) * 2, 480), fill=(30, 22, 20), width=4)
    frames = bytearray()
    for n in range(50):
        frame = corridor.copy()
        x = 40 + n * 11.2
        glow(frame, (x, 240), 160, (250, 210, 120), 150)
        ImageDraw.Draw(frame).ellipse((x - 24, 216, x + 24, 264), fill=(255, 236, 170))
        frames += frame.tobytes()
    video = subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "640x480", "-r", "25",
         "-i", "-", "-c:v", "libtheora", "-q:v", "6", "-pix_fmt", "yuv420p", os.path.join(folder, "clip.ogv")],
        input=bytes(frames), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if video.returncode != 0:
        fail("ffmpeg could not encode the clip:\n" + video.stderr.decode(errors="replace")[-2000:])
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=330:duration=2",
         "-c:a", "libvorbis", "-q:a", "2", "-ac", "1", os.path.join(folder, "clip.ogg")])


def fonts(out):
    folder = os.path.join(out, "data/ui/fonts")
    os.makedirs(folder, exist_ok=True)
    for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif-Bold.ttf"):
        source = os.path.join(FONT_FOLDER, name)
        if not os.path.isfile(source):
            fail("%s not found: install fonts-dejavu-core (bash scripts/setup)" % source)
        shutil.copyfile(source, os.path.join(folder, name))
    if os.path.isfile(FONT_LICENCE):
        shutil.copyfile(FONT_LICENCE, os.path.join(folder, "DejaVu-LICENSE.txt"))
    # The cross-promotion screens look for their font under this name.
    kudrel = os.path.join(out, "data/kudrel/system/fonts")
    os.makedirs(kudrel, exist_ok=True)
    shutil.copyfile(os.path.join(FONT_FOLDER, "DejaVuSans.ttf"), os.path.join(kudrel, "SourceSansPro-Regular.ttf"))
    if os.path.isfile(FONT_LICENCE):
        shutil.copyfile(FONT_LICENCE, os.path.join(kudrel, "DejaVu-LICENSE.txt"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the written files of the game (demo/game)")
    parser.add_argument("--out", required=True, help="the game folder to make")
    args = parser.parse_args()

    for tool, package in (("sox", "sox"), ("ffmpeg", "ffmpeg")):
        if shutil.which(tool) is None:
            fail("%s not found: install %s (bash scripts/setup)" % (tool, package))

    out = os.path.abspath(args.out)
    # Only the game's own folders are replaced: the output folder may hold other files.
    for folder in ("cfg", "data"):
        if os.path.isdir(os.path.join(out, folder)):
            shutil.rmtree(os.path.join(out, folder))
    shutil.copytree(args.source, out, dirs_exist_ok=True)
    ui_pictures(out)
    menu_pictures(out)
    hall_pictures(out)
    study_pictures(out)
    arena_pictures(out)
    kudrel_pictures(out)
    action_map(out)
    sounds(out)
    clip(out)
    fonts(out)


if __name__ == "__main__":
    main()
