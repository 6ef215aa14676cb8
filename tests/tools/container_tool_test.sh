#!/usr/bin/env bash
# Makes the committed picture fixture again with the container tool and compares the bytes, and
# checks that the tool refuses what it cannot write.
# Usage: container_tool_test.sh TOOL FIXTURES
set -euo pipefail
tool=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '\x11\x22\x33\x00\x44\x55\x66\x00' >"$work/f0"
printf '\x77\x88\x99\x00\xaa\xbb\xcc\x00' >"$work/f1"
"$tool" image "$work/PICTURE" --format rgb24 --size 1x2 --transparency key --key-color 112233 \
    --frame "$work/f0" --delta --frame "$work/f1"
cmp "$work/PICTURE" "$fixtures/resources/TESTS/PICTURE"

# A nested container: the picture stored by reference inside a plain one.
"$tool" container "$work/outer.mf" --inline A "$work/f0" --reference P "$work/PICTURE"
[[ $(head -c 4 "$work/outer.mf") == MFL. ]]
[[ $(stat -c %s "$work/outer.mf") == $((12 + 6 + 1 + 8 + 10 + 1 + $(stat -c %s "$work/PICTURE"))) ]]

status=0
"$tool" image "$work/x" --format rgb23 --size 1x1 --frame "$work/f0" 2>/dev/null || status=$?
[[ $status == 1 ]]
status=0
"$tool" 2>/dev/null || status=$?
[[ $status == 2 ]]
