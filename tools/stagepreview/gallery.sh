#!/usr/bin/env bash
# The README's stage gallery: a preview of each of the nine stages, drawn by the preview
# tool from the built data, each checked to be a PNG and kept small.
#   gallery.sh PREVIEW_TOOL DATA_DIR OUT_DIR
# A picture over 300 KB is scaled down by half (ImageMagick) until it fits. With
# VORLANK_STAGE_GALLERY_DIR set the pictures are also copied there (docs/stages).
set -euo pipefail

preview=$1
data=$2
out=$3
MAX_BYTES=300000
STAGES="00 01 02 10 11 12 20 21 22"

fail() {
  echo "gallery: $*" >&2
  exit 1
}

[ -x "$preview" ] || fail "no preview tool at '$preview'"
[ -d "$data" ] || fail "no data directory at '$data'"
mkdir -p "$out"
for n in $STAGES; do
  png="$out/stg_$n.png"
  "$preview" "$data/stg_$n" "$png" "$data" || fail "stg_$n: the preview failed"
  [ "$(head -c 4 "$png" | tail -c 3)" = "PNG" ] || fail "$png is not a PNG"
  while [ "$(stat -c %s "$png")" -gt "$MAX_BYTES" ]; do
    convert "$png" -resize 50% "$png.half.png" || fail "could not scale $png down"
    mv "$png.half.png" "$png"
  done
  echo "stg_$n: $(identify -format '%wx%h' "$png"), $(stat -c %s "$png") bytes"
done
if [ -n "${VORLANK_STAGE_GALLERY_DIR:-}" ]; then
  mkdir -p "$VORLANK_STAGE_GALLERY_DIR"
  for n in $STAGES; do cp "$out/stg_$n.png" "$VORLANK_STAGE_GALLERY_DIR/"; done
  echo "pictures copied to $VORLANK_STAGE_GALLERY_DIR"
fi
