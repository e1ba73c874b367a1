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
# 10 frames at 10 fps, each one flat grey, lighter by frame: luma 40 + 20 x the frame's number.
ff -f lavfi -i "color=c=black:s=32x32:r=10:d=1,format=yuv420p,geq=lum='40+20*N':cb=128:cr=128" \
   -c:v libtheora -q:v 10 -pix_fmt yuv420p frames.ogv
