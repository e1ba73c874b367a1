#!/bin/sh
# Makes the small videos the tests play, into the folder given: each a few KB, made in well under a second.
set -e
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
# 20 frames at 10 fps, 64x48, with and without a Vorbis track (a rising tone: no two moments sound alike).
ff -f lavfi -i testsrc2=size=64x48:rate=10:duration=2 -f lavfi -i "aevalsrc=0.5*sin(2*PI*(200+300*t)*t):s=22050:d=2" \
   -c:v libtheora -q:v 5 -pix_fmt yuv420p -c:a libvorbis -ac 1 -ar 22050 av.ogv
ff -f lavfi -i testsrc2=size=64x48:rate=10:duration=2 -c:v libtheora -q:v 5 -pix_fmt yuv420p video.ogv
# 60 frames with a key frame every 8, for seeking.
ff -f lavfi -i testsrc2=size=64x48:rate=10:duration=6 -c:v libtheora -q:v 5 -g 8 -pix_fmt yuv420p long.ogv
# Double width: a red picture on the left; on the right white over black, its alpha.
ff -f lavfi -i "color=c=red:s=64x48:r=10:d=1[l];color=c=white:s=64x24:r=10:d=1[w];color=c=black:s=64x24:r=10:d=1[b];[w][b]vstack[r];[l][r]hstack" \
   -c:v libtheora -q:v 10 -pix_fmt yuv420p alpha.ogv
ff -f lavfi -i sine=frequency=440:duration=1 -c:a libvorbis -f ogg sound.ogv
ff -f lavfi -i color=c=blue:size=16x16:rate=5 -frames:v 1 -c:v libtheora -pix_fmt yuv420p one.ogv
ff -f lavfi -i color=c=green:size=32x32:rate=10:duration=1 -c:v libtheora -q:v 10 -pix_fmt yuv422p yuv422.ogv
ff -f lavfi -i color=c=green:size=32x32:rate=10:duration=1 -c:v libtheora -q:v 10 -pix_fmt yuv444p yuv444.ogv
