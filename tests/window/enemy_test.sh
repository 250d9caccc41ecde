#!/usr/bin/env bash
# A fight in the game's window (the scripted build: the real start-up, loop and backend):
# an EASY run started from the title, the player walks right into the first formation
# and slashes until a walker is knocked out. Pictures of frames all along show the
# walker, the hit sparks and the score on the HUD rising from zero.
#   enemy_test.sh SCRIPTED_BINARY DATA_DIR IMAGE_TOOL
# IMAGE_TOOL converts the palette sheets to PNG, so that the walker's and the spark's
# colours can be told from those of every other picture drawn in play.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
image_tool=$3
VK_DATA=$data
VK_IMAGE_TOOL=$image_tool

BLACK="0 0 0"
SKY="159 207 255"
# Frames from the start: the run is confirmed in VK_TO_EASY_FRAMES and the player has
# flown in by FIGHT_FRAME. Then it walks right in short steps with a slash after each:
# the first formation's walkers come from the right, and a slash every quarter second
# cannot let one slip through; the first is knocked out some 230 frames in.
FIGHT_FRAME=300
STEPS=10
SHOTS="$FIGHT_FRAME:620:2"
# The score starts at 00000000 and the sparks are spawned by the hit that scores, so the
# score's new digits show within a few frames of the sparks.
SPARK_SCORE_FRAMES=10
MIN_WALKER_PIXELS=12
MIN_SPARK_PIXELS=3
# The spark shares its oranges with the dust only within a wider distance; while the
# hit stop holds the world the sparks are drawn at full strength.
SPARK_TOLERANCE=12

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool'"
[ -f "$data/stg_00" ] || vk_fail "no stage file $data/stg_00"

vk_setup

set_number=$(od -An -t d4 -N4 "$data/stg_00" | tr -d ' ')
{
  for sheet in img_back1 img_back2 img_chara0 img_heart img_font0 "img_object$set_number"; do
    vk_sheet_colours "$sheet" 100000x100000+0+0
  done
  echo "$SKY"
  echo "$BLACK"
} >"$VK_SCRATCH/scenery.colours"
# The walker against the scenery and the effects; the spark against the scenery, the
# walker (the only enemy of the first formation) and every other effect, the slash
# traces and dust of the player's own attacks included.
vk_sheet_colours img_chara1 48x24+0+0 >"$VK_SCRATCH/walker.all"
{
  cat "$VK_SCRATCH/scenery.colours"
  vk_sheet_colours img_effect 128x40+0+0
} >"$VK_SCRATCH/not_walker.colours"
vk_colours_apart "$VK_SCRATCH/not_walker.colours" "$VK_SCRATCH/walker.all" "$VK_TOLERANCE" >"$VK_SCRATCH/walker.colours"
[ -s "$VK_SCRATCH/walker.colours" ] || vk_fail "the walker has no colour of its own"
vk_sheet_colours img_effect 16x16+0+40 >"$VK_SCRATCH/spark.all"
# The rest of the effect sheet: the spark's square made transparent.
convert "$VK_SCRATCH/img_effect.png" \( -size 16x16 xc:none \) -geometry +0+40 -compose copy -composite \
  "$VK_SCRATCH/img_effect_rest.png" || vk_fail "could not blank the spark in the effect sheet"
{
  cat "$VK_SCRATCH/scenery.colours"
  cat "$VK_SCRATCH/walker.all"
  vk_sheet_colours img_effect_rest 100000x100000+0+0
} >"$VK_SCRATCH/not_spark.colours"
vk_colours_apart "$VK_SCRATCH/not_spark.colours" "$VK_SCRATCH/spark.all" "$SPARK_TOLERANCE" >"$VK_SCRATCH/spark.colours"
[ -s "$VK_SCRATCH/spark.colours" ] || vk_fail "the hit spark has no colour of its own"
vk_log "own colours: walker $(wc -l <"$VK_SCRATCH/walker.colours"), spark $(wc -l <"$VK_SCRATCH/spark.colours")"

# The score's glyphs are drawn in (0, 0, 191): a mask of those pixels tells the digits.
score_mask() {
  convert "$1" -crop 128x24+192+216 +repage -fx 'r < 0.1 && g < 0.1 && b > 0.4 ? 1 : 0' \
    -depth 1 gray:- | md5sum | cut -d' ' -f1
}

# Blue pixels of the score's row: the HUD is drawn once there are some.
score_ink() {
  convert "$1" -crop 128x24+192+216 +repage -fx 'r < 0.1 && g < 0.1 && b > 0.4 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}

# Title, menu, EASY, then the fight.
{
  echo "vorlank-script 1"
  vk_script_to_easy
  echo "$((FIGHT_FRAME - VK_TO_EASY_FRAMES)) -"
  for ((i = 0; i < STEPS; i++)); do printf '%s\n' "18 R" "6 A" "9 -"; done
} >"$VK_SCRATCH/fight.script"
mkdir -p "$VK_SCRATCH/shots"
vk_start_xvfb
vk_run_scripted "$binary" "$data" "$VK_SCRATCH/fight.script" --shots "$SHOTS" "$VK_SCRATCH/shots"
[ "$VK_GAME_STATUS" -eq 0 ] || vk_fail "the scripted run ended with status $VK_GAME_STATUS"
[ "$(vk_state score)" -gt 0 ] || vk_fail "the run ended with the score at $(vk_state score)"

# Each shot, sampled down to the 320x240 logical pixels of the window.
histogram() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): \( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/'
}
count_near() {
  awk -v tol="$3" '
    function near(a, b) { return (a - b <= tol && b - a <= tol) }
    NR == FNR { r[NR] = $1; g[NR] = $2; b[NR] = $3; k = NR; next }
    { for (i = 1; i <= k; i++) if (near($2, r[i]) && near($3, g[i]) && near($4, b[i])) { n += $1; break } }
    END { print n + 0 }' "$2" "$1"
}
first_walker=-1
first_spark=-1
first_change=-1
baseline=
index=0
for shot in "$VK_SCRATCH"/shots/*.ppm; do
  frame=$(basename "$shot" .ppm)
  frame=$((10#$frame))
  logical="$VK_SCRATCH/logical.png"
  convert "$shot" -sample 320x240! "$logical" || vk_fail "could not read $shot"
  # The play area above the HUD row.
  histogram "$logical" 0 0 320 212 >"$VK_SCRATCH/play.hist"
  mask=$(score_mask "$logical")
  if [ -z "$baseline" ]; then
    [ "$(score_ink "$logical")" -gt 0 ] || vk_fail "the stage's score does not show in frame $frame"
    baseline=$mask
  fi
  if [ "$first_walker" -lt 0 ] &&
    [ "$(count_near "$VK_SCRATCH/play.hist" "$VK_SCRATCH/walker.colours" "$VK_TOLERANCE")" -ge "$MIN_WALKER_PIXELS" ]; then
    first_walker=$frame
    cp "$logical" "$VK_SCRATCH/walker_seen.png"
  fi
  if [ "$first_walker" -ge 0 ] && [ "$first_spark" -lt 0 ] &&
    [ "$(count_near "$VK_SCRATCH/play.hist" "$VK_SCRATCH/spark.colours" "$SPARK_TOLERANCE")" -ge "$MIN_SPARK_PIXELS" ]; then
    first_spark=$frame
    cp "$logical" "$VK_SCRATCH/spark_seen.png"
  fi
  if [ "$first_change" -lt 0 ] && [ "$mask" != "$baseline" ]; then
    first_change=$frame
    cp "$logical" "$VK_SCRATCH/score_seen.png"
  fi
  index=$((index + 1))
done
vk_log "$index shots: walker from frame $first_walker, sparks from $first_spark, score changed in $first_change"

[ "$first_walker" -ge 0 ] || vk_fail "no screenshot shows a walker"
[ "$first_spark" -ge 0 ] || vk_fail "no screenshot shows hit sparks after the walker appeared"
[ "$first_change" -gt "$first_walker" ] || vk_fail "the score did not change after the walker appeared"
[ $((first_change - first_spark)) -le "$SPARK_SCORE_FRAMES" ] && [ $((first_spark - first_change)) -le "$SPARK_SCORE_FRAMES" ] ||
  vk_fail "the sparks (frame $first_spark) and the score change (frame $first_change) are apart"

vk_log "PASS"
