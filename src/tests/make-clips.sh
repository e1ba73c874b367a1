#!/bin/sh
# Makes the small videos the engine's tests play, into the folder given: a few KB each.
set -e
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
# 2 s at 10 fps, 32x24, with a 440 Hz Vorbis track (mono, 22050 Hz).
ff -f lavfi -i testsrc2=size=32x24:rate=10:duration=2 -f lavfi -i sine=frequency=440:sample_rate=22050:duration=2 \
   -c:v libtheora -q:v 5 -pix_fmt yuv420p -c:a libvorbis -ac 1 -q:a 0 -shortest sound.ogv
# The same pictures without sound.
ff -f lavfi -i testsrc2=size=32x24:rate=10:duration=2 -c:v libtheora -q:v 5 -pix_fmt yuv420p silent.ogv
