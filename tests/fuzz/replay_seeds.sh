#!/usr/bin/env bash
# Replays each harness over its seeds, so that every build runs the harness code.
# Usage: replay_seeds.sh BUILD_DIR
set -euo pipefail
build=$1
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
bash "$(dirname "$0")/make_seeds.sh" "$build" "$seeds"
export TMPDIR=$seeds
for harness in metafile codings loader pictures; do
    "$build/tests/fuzz/${harness}_replay" "$seeds/$harness"/*
done
