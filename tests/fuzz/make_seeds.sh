#!/usr/bin/env bash
# Makes the seed inputs of every fuzz harness with the tools of a build.
# Usage: make_seeds.sh BUILD_DIR OUT_DIR   (writes OUT_DIR/metafile, codings, loader and pictures)
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/metafile" "$out/codings" "$out/loader" "$out/pictures" "$out/parts"
parts=$out/parts

# Metafile: a raw picture with key colour and raw mask, a coded one, containers nesting them.
tool=$build/tools/tilomat-container
printf '\x11\x22\x33\x00\x44\x55\x66\x00' >"$parts/rows"
printf '\x01\x00\x00\x00\x02\x00\x00\x00' >"$parts/mask"
printf '\x01\x02\x00\x00\x00\xff\xff\x00\x00\x06' >"$parts/indexed"
"$tool" image "$out/metafile/raw.img" --format rgb24 --size 1x2 --transparency mask \
    --key-color 020100 --mask "$parts/mask" --frame "$parts/rows" \
    --delta --mask "$parts/mask" --frame "$parts/rows"
"$tool" image "$out/metafile/coded.img" --format rgb565 --size 4x1 --compression own \
    --coded-mask --transparency mask --mask "$parts/indexed" --frame "$parts/indexed"
"$tool" container "$out/metafile/nested.mf" --inline A "$out/metafile/raw.img" \
    --reference B "$out/metafile/coded.img"
"$tool" container "$out/metafile/deeper.mf" --reference A "$out/metafile/nested.mf" \
    --inline V "$parts/rows"
: >"$out/metafile/empty"

# Codings: width, height and format bytes, then a palette frame that doubles as a mask.
printf '\x03\x00\x00\x01\x02\x00\x00\x00\x00\x00\xff\xff\x06' >"$out/codings/two-colours"
printf '\x03\x00\x01\x02\x03\x00\x00\x00\x00\xf8\xe0\x07\x1f\x00\x24\x00' \
    >"$out/codings/three-colours"
printf '\x09\x01\x02\x93\xd0\x1c\x39\x06\x00\x9f\x00\x00\xba\xdc\x4e\x65\x87' \
    >"$out/codings/mask-commands"

# Loader: BMP, raw and Cinepak AVI and metafile files, each behind its naming byte, and an
# empty file under each name.
"$build/tests/fuzz/make_loader_seeds" "$out/loader"
printf '\x00' >"$out/loader/empty-avi"
printf '\x01' >"$out/loader/empty-bmp"
printf '\x02' >"$out/loader/empty-img"

# Pictures: each file format, from the platform's encoders, and an empty file.
"$build/tests/fuzz/make_picture_seeds" "$out/pictures"
: >"$out/pictures/empty"
rm -r "$parts"
