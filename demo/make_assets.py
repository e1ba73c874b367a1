#!/usr/bin/env python3
"""Assembles the demo game: copies the written files of demo/game and makes every picture, sound,
video and font the game needs into the output folder.

    python3 demo/make_assets.py --source demo/game --out BUILD/demo

Pictures are drawn here from flat shapes and written as PNG through zlib; the action map is written
in its binary form. sox makes the ambience (Ogg) and the short effects (WAV); ffmpeg encodes the
clip drawn here (Theora, 320 x 240) and its sound; the DejaVu fonts come from fonts-dejavu-core with
their licence. A missing tool ends the run with a message naming it.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import zlib

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
FONT_LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"

# Colours the end-to-end test looks for in its screenshots.
MENU_BACK = (24, 32, 64)
BUTTON = (58, 108, 170)
BUTTON_HOVER = (78, 136, 204)
HALL_BACK = (92, 62, 40)
HALL_FLOOR = (70, 46, 30)
LIST_PANEL = (236, 222, 190)
STRIKE = (200, 30, 30)
KEY_GOLD = (232, 190, 40)
ROPE = (170, 120, 60)
HOOK = (150, 154, 168)
STUDY_BACK = (46, 72, 60)
DOOR = (120, 70, 30)
DESK = (96, 58, 34)
PORTRAIT = (150, 40, 90)
DIALOG_BOX = (240, 230, 200)
ARENA_BACK = (30, 24, 48)
GEMS = {
    "A": (220, 40, 40),
    "B": (40, 180, 70),
    "C": (50, 90, 220),
    "D": (230, 200, 40),
    "E": (170, 60, 200),
}
END_BACK = (28, 70, 48)
GAME_COLOURS = {"vorndemo": (200, 90, 40), "lanternkeep": (40, 150, 160), "tidewatch": (120, 60, 170)}
SLIDES = [(255, 80, 80), (80, 200, 110), (80, 120, 255), (250, 210, 60)]


def fail(message):
    sys.stderr.write("make_assets: " + message + "\n")
    sys.exit(1)


class Canvas:
    """An RGBA picture; shapes are filled without smoothing."""

    def __init__(self, w, h, colour=(0, 0, 0), alpha=255):
        self.w, self.h = w, h
        self.px = bytearray(bytes((*colour, alpha)) * (w * h))

    def rect(self, x, y, w, h, colour, alpha=255):
        x0, y0 = max(0, int(x)), max(0, int(y))
        x1, y1 = min(self.w, int(x + w)), min(self.h, int(y + h))
        if x1 <= x0:
            return
        row = bytes((*colour, alpha)) * (x1 - x0)
        for yy in range(y0, y1):
            start = (yy * self.w + x0) * 4
            self.px[start:start + len(row)] = row

    def ellipse(self, cx, cy, rx, ry, colour, alpha=255):
        for yy in range(max(0, int(cy - ry)), min(self.h, int(cy + ry) + 1)):
            dy = (yy + 0.5 - cy) / ry
            if abs(dy) > 1:
                continue
            half = rx * math.sqrt(1 - dy * dy)
            self.rect(int(cx - half + 0.5), yy, int(2 * half + 0.5), 1, colour, alpha)

    def ring(self, cx, cy, r, width, colour):
        for yy in range(max(0, int(cy - r)), min(self.h, int(cy + r) + 1)):
            for xx in range(max(0, int(cx - r)), min(self.w, int(cx + r) + 1)):
                d = math.hypot(xx + 0.5 - cx, yy + 0.5 - cy)
                if r - width <= d <= r:
                    self.rect(xx, yy, 1, 1, colour)

    def blit(self, other, x, y):
        for yy in range(other.h):
            src = yy * other.w * 4
            dst = ((y + yy) * self.w + x) * 4
            self.px[dst:dst + other.w * 4] = other.px[src:src + other.w * 4]

    def rgb(self):
        out = bytearray(self.w * self.h * 3)
        out[0::3] = self.px[0::4]
        out[1::3] = self.px[1::4]
        out[2::3] = self.px[2::4]
        return bytes(out)

    def save(self, path):
        rows = bytearray()
        stride = self.w * 4
        for yy in range(self.h):
            rows.append(0)
            rows += self.px[yy * stride:(yy + 1) * stride]

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
            f.write(chunk(b"IEND", b""))


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


# ---- pictures ----

def menu_pictures(out):
    back = Canvas(1024, 768, MENU_BACK)
    back.rect(0, 96, 1024, 120, shade(MENU_BACK, 1.6))
    for i in range(12):
        back.ellipse(80 + i * 80, 700, 30, 30, shade(MENU_BACK, 1.3))
    back.save(os.path.join(out, "data/chapters/menu/textures/mainmenu.png"))

    end = Canvas(1024, 768, END_BACK)
    end.rect(0, 96, 1024, 120, shade(END_BACK, 1.5))
    end.ellipse(512, 420, 120, 120, KEY_GOLD)
    end.ellipse(512, 420, 80, 80, END_BACK)
    end.save(os.path.join(out, "data/chapters/menu/textures/end.png"))


def ui_pictures(out):
    buttons = Canvas(240, 112, BUTTON)
    buttons.rect(0, 56, 240, 56, BUTTON_HOVER)
    for y in (0, 56):
        buttons.rect(0, y, 240, 3, shade(BUTTON, 1.4))
        buttons.rect(0, y + 53, 240, 3, shade(BUTTON, 0.6))
    buttons.save(os.path.join(out, "data/ui/textures/button.png"))

    # The items: rope, hook, grapple, key; then the pane's two icons.
    items = Canvas(384, 96, (0, 0, 0), 0)
    items.ring(48, 48, 36, 10, ROPE)
    items.rect(96 + 42, 10, 12, 50, HOOK)
    items.ring(96 + 48, 58, 26, 10, HOOK)
    items.rect(96 + 20, 30, 56, 40, (0, 0, 0), 0)
    items.rect(96 + 42, 10, 12, 50, HOOK)
    items.ring(192 + 40, 56, 28, 8, ROPE)
    items.rect(192 + 62, 8, 10, 44, HOOK)
    items.ellipse(288 + 30, 48, 20, 20, KEY_GOLD)
    items.rect(288 + 44, 42, 44, 12, KEY_GOLD)
    items.rect(288 + 76, 54, 8, 14, KEY_GOLD)
    items.save(os.path.join(out, "data/ui/textures/items.png"))

    icons = Canvas(64, 32, (0, 0, 0), 0)
    icons.ellipse(16, 16, 14, 14, (60, 170, 90))
    icons.ellipse(48, 16, 14, 14, (230, 160, 40))
    icons.save(os.path.join(out, "data/ui/textures/icons.png"))


def house_pictures(out):
    hall = Canvas(1024, 768, HALL_BACK)
    hall.rect(0, 480, 1024, 188, HALL_FLOOR)
    for x in range(60, 760, 140):
        hall.rect(x, 120, 70, 220, shade(HALL_BACK, 0.75))
    hall.rect(780, 40, 224, 300, LIST_PANEL)
    hall.save(os.path.join(out, "data/chapters/house/textures/hall.png"))

    study = Canvas(1024, 768, STUDY_BACK)
    study.rect(0, 500, 1024, 168, shade(STUDY_BACK, 0.7))
    study.rect(80, 160, 200, 340, DOOR)
    study.ellipse(250, 340, 10, 10, KEY_GOLD)
    study.rect(420, 380, 320, 120, DESK)
    study.rect(440, 500, 30, 120, DESK)
    study.rect(690, 500, 30, 120, DESK)
    study.ellipse(860, 240, 80, 110, PORTRAIT)
    study.ellipse(860, 220, 36, 44, (236, 200, 170))
    study.save(os.path.join(out, "data/chapters/house/textures/study.png"))

    objects = Canvas(256, 64, (0, 0, 0), 0)
    # key
    objects.ellipse(18, 32, 14, 14, KEY_GOLD)
    objects.ellipse(18, 32, 6, 6, (0, 0, 0), 0)
    objects.rect(30, 28, 30, 8, KEY_GOLD)
    objects.rect(50, 36, 6, 10, KEY_GOLD)
    # rope
    objects.ring(96, 32, 28, 9, ROPE)
    # hook
    objects.rect(156, 4, 10, 36, HOOK)
    objects.ring(160, 40, 20, 8, HOOK)
    # the way on: an arrow
    objects.rect(196, 24, 30, 16, (240, 240, 240))
    objects.rect(226, 14, 8, 36, (240, 240, 240))
    objects.rect(234, 20, 8, 24, (240, 240, 240))
    objects.rect(242, 27, 8, 10, (240, 240, 240))
    objects.save(os.path.join(out, "data/chapters/house/textures/objects.png"))

    spark = Canvas(16, 16, (0, 0, 0), 0)
    spark.ellipse(8, 8, 7, 7, (255, 240, 160), 160)
    spark.ellipse(8, 8, 4, 4, (255, 255, 255))
    spark.rect(7, 0, 2, 16, (255, 255, 220))
    spark.rect(0, 7, 16, 2, (255, 255, 220))
    spark.save(os.path.join(out, "data/ui/particles/sparkle.png"))


def arena_pictures(out):
    gems = Canvas(448, 64, (0, 0, 0), 0)
    for i, kind in enumerate("ABCDE"):
        gems.ellipse(i * 64 + 32, 32, 28, 28, GEMS[kind])
        gems.ellipse(i * 64 + 24, 22, 8, 8, shade(GEMS[kind], 1.5))
    gems.rect(320, 0, 24, 64, (240, 60, 60))   # enemy bar
    gems.rect(352, 0, 24, 64, (60, 200, 240))  # player bar
    gems.rect(384, 0, 64, 64, (0, 0, 0), 0)    # empty interface layer
    gems.save(os.path.join(out, "data/chapters/arena/textures/gems.png"))

    back = Canvas(1024, 768, ARENA_BACK)
    back.rect(192, 104, 640, 560, shade(ARENA_BACK, 1.6))
    back.save(os.path.join(out, "data/chapters/arena/textures/fight.png"))


def kudrel_pictures(out):
    games = os.path.join(out, "data/kudrel/games/local/games")
    for game, colour in GAME_COLOURS.items():
        thumb = Canvas(320, 180, colour)
        thumb.ellipse(160, 90, 60, 60, shade(colour, 1.4))
        thumb.save(os.path.join(games, game, "thumbnail.png"))
        logo = Canvas(256, 96, shade(colour, 0.7))
        logo.rect(16, 16, 224, 64, colour)
        logo.save(os.path.join(games, game, "logo.png"))

    slides = Canvas(1600, 300)
    for i, colour in enumerate(SLIDES):
        slides.rect(i * 400, 0, 400, 300, colour)
        slides.ellipse(i * 400 + 200, 150, 90, 90, shade(colour, 0.6))
    slides.save(os.path.join(out, "data/kudrel/system/upsell/slides.png"))
    dots = Canvas(32, 16)
    dots.ellipse(8, 8, 7, 7, (250, 250, 250))
    dots.ellipse(24, 8, 7, 7, (90, 90, 90))
    dots.save(os.path.join(out, "data/kudrel/system/upsell/dots.png"))
    back = Canvas(1024, 768, (20, 20, 28))
    back.save(os.path.join(out, "data/kudrel/system/upsell/back.png"))
    buttons = Canvas(200, 210, (60, 140, 70))
    buttons.rect(0, 70, 200, 70, (70, 90, 150))
    buttons.rect(0, 140, 200, 70, (120, 120, 120))
    buttons.save(os.path.join(out, "data/kudrel/system/upsell/buttons.png"))
    mg = Canvas(240, 64, (200, 90, 40))
    mg.save(os.path.join(out, "data/kudrel/system/more-games/play.png"))
    mgb = Canvas(1024, 768, (16, 22, 36))
    mgb.rect(0, 0, 1024, 200, (40, 52, 84))
    mgb.save(os.path.join(out, "data/kudrel/system/more-games/back.png"))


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
    """Two seconds at 25 frames a second: a lantern's light crossing a dark corridor."""
    folder = os.path.join(out, "data/chapters/house/video")
    os.makedirs(folder, exist_ok=True)
    frames = bytearray()
    for n in range(50):
        frame = Canvas(320, 240, (20, 16, 30))
        frame.rect(0, 180, 320, 60, (40, 30, 26))
        x = 20 + n * 5.6
        frame.ellipse(x, 120, 46, 46, (90, 70, 30))
        frame.ellipse(x, 120, 22, 22, (250, 220, 120))
        frames += frame.rgb()
    video = subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "320x240", "-r", "25",
         "-i", "-", "-c:v", "libtheora", "-q:v", "6", "-pix_fmt", "yuv420p", os.path.join(folder, "clip.ogv")],
        input=bytes(frames), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if video.returncode != 0:
        fail("ffmpeg could not encode the clip:\n" + video.stderr.decode(errors="replace")[-2000:])
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=330:duration=2",
         "-c:a", "libvorbis", "-q:a", "2", "-ac", "1", os.path.join(folder, "clip.ogg")])


def fonts(out):
    folder = os.path.join(out, "data/ui/fonts")
    os.makedirs(folder, exist_ok=True)
    for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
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
    menu_pictures(out)
    ui_pictures(out)
    house_pictures(out)
    arena_pictures(out)
    kudrel_pictures(out)
    action_map(out)
    sounds(out)
    clip(out)
    fonts(out)


if __name__ == "__main__":
    main()
