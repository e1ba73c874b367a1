#!/bin/sh
# Makes the small videos the bridge's tests play, into the folder given: a few KB each.
set -e
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
# 20 frames at 10 fps; 32x24 is stored in a 32x32 frame, so the picture region starts below its top.
ff -f lavfi -i testsrc2=size=32x24:rate=10:duration=2 -c:v libtheora -q:v 5 -pix_fmt yuv420p clip.ogv
# 10 frames at 10 fps: red on the left half, blue on the right.
ff -f lavfi -i "color=c=red:s=16x16:r=10:d=1[l];color=c=blue:s=16x16:r=10:d=1[r];[l][r]hstack" \
   -c:v libtheora -q:v 10 -pix_fmt yuv420p colours.ogv
