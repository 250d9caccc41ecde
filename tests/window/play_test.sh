#!/usr/bin/env bash
# The player in the game's window (the scripted build: the real start-up, loop and
# backend): an EASY run started from the title, the player flies in from the left, lands
# and stands still, then slashes. Pictures of frames all along are read back through the
# colours of the player's sheet.
#   play_test.sh SCRIPTED_BINARY DATA_DIR IMAGE_TOOL
# IMAGE_TOOL converts the palette sheets to PNG. The pictures that show each step are
# kept in the scratch directory (VK_KEEP_SCRATCH=1 keeps it after the test).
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
# Frames from the start: the run is confirmed in VK_TO_EASY_FRAMES, the player has flown
# in and landed some 130 frames later, and is slashed with from FIRST_SLASH_FRAME on.
FIRST_SLASH_FRAME=430
SLASHES=5
SLASH_HOLD_FRAMES=9
SLASH_GAP_FRAMES=39
AFTER_LAST_SLASH_FRAMES=90
FLIGHT_SHOTS_EVERY=3
SLASH_SHOTS_FRAMES=40  # each frame of the first slash and after
# Logical pixels of the player's own colours in a shot that shows the player: a pose has
# about 150; far more means a darkened scene (the wipe's bands) that happens to match.
MIN_PLAYER_PIXELS=60
MAX_PLAYER_PIXELS=400
MIN_SLASH_PIXELS=6
FLIGHT_DISTANCE=24    # logical pixels the player must travel while flying in

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool'"
for file in stg_00 img_chara0 img_effect; do
  [ -f "$data/$file" ] || vk_fail "no $data/$file"
done

vk_setup

whole=100000x100000+0+0
set_number=$(od -An -t d4 -N4 "$data/stg_00" | tr -d ' ')
# What the stage itself draws: sky, backgrounds, stage objects and the font.
{
  for sheet in img_back1 img_back2 img_font0 "img_object$set_number"; do
    [ -f "$data/$sheet" ] && vk_sheet_colours "$sheet" "$whole"
  done
  echo "$SKY"
  echo "$BLACK"
} >"$VK_SCRATCH/stage.colours"
# The player's own colours: in its sheet and in no other picture of the game.
{
  cat "$VK_SCRATCH/stage.colours"
  for sheet in img_chara1 img_heart img_effect; do vk_sheet_colours "$sheet" "$whole"; done
} >"$VK_SCRATCH/not_player.colours"
vk_sheet_colours img_chara0 "$whole" >"$VK_SCRATCH/player.all"
vk_colours_apart "$VK_SCRATCH/not_player.colours" "$VK_SCRATCH/player.all" "$VK_TOLERANCE" >"$VK_SCRATCH/player.colours"
[ -s "$VK_SCRATCH/player.colours" ] || vk_fail "the player's sheet has no colour of its own"
# The blade's colours: in the slash poses (rows 48..143 of the sheet) and the slash trace
# (effect rectangle 32x32 at 0, 8), not in the walking, flying and standing poses and not
# in the stage. Enemies and other effects share them, so they are only looked for right
# around the player.
{
  cat "$VK_SCRATCH/stage.colours"
  vk_sheet_colours img_chara0 192x48+0+0
} >"$VK_SCRATCH/not_blade.colours"
{
  vk_sheet_colours img_chara0 192x96+0+48
  vk_sheet_colours img_effect 32x32+0+8
} >"$VK_SCRATCH/blade.all"
vk_colours_apart "$VK_SCRATCH/not_blade.colours" "$VK_SCRATCH/blade.all" "$VK_TOLERANCE" >"$VK_SCRATCH/blade.colours"
[ -s "$VK_SCRATCH/blade.colours" ] || vk_fail "the slash has no colour of its own"
vk_log "own colours: player $(wc -l <"$VK_SCRATCH/player.colours"), blade $(wc -l <"$VK_SCRATCH/blade.colours")"

# "x y" of every pixel of a logical shot, inside the rectangle W H X Y, whose colour is
# near one of the colours of a file. Each distinct colour is compared only once.
matching_pixels() {
  local file=$1 colours=$2 w=$3 h=$4 x=$5 y=$6
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v tol="$VK_TOLERANCE" -v w="$w" -v x0="$x" -v y0="$y" '
      function near(a, b) { return (a - b <= tol && b - a <= tol) }
      function known(key, i) {
        if (!(key in seen)) {
          seen[key] = 0
          for (i = 1; i <= k; i++) if (near($1, r[i]) && near($2, g[i]) && near($3, b[i])) { seen[key] = 1; break }
        }
        return seen[key]
      }
      NR == FNR { r[NR] = $1; g[NR] = $2; b[NR] = $3; k = NR; next }
      { p = FNR - 1; if (known($1 " " $2 " " $3)) print x0 + p % w, y0 + int(p / w) }' "$colours" -
}
# "count centre_x centre_y" of "x y" lines.
spread() {
  awk '{ n++; sx += $1; sy += $2 }
    END { if (n > 0) printf "%d %d %d\n", n, sx / n, sy / n; else print "0 -1 -1" }'
}
# The same of matching pixels.
colour_spread() { matching_pixels "$@" | spread; }
# "count centre_x centre_y digest" of the player's colours in a logical shot, above the
# HUD's bottom row, from one pass; the digest of where they are tells one pose from another.
player_in_shot() {
  local pixels
  pixels=$(matching_pixels "$1" "$VK_SCRATCH/player.colours" 320 212 0 0)
  echo "$(printf '%s' "$pixels" | spread) $(printf '%s' "$pixels" | md5sum | cut -c1-12)"
}

# Title, menu, EASY, then the slashes once the player stands.
script="$VK_SCRATCH/play.script"
{
  echo "vorlank-script 1"
  vk_script_to_easy
  echo "$((FIRST_SLASH_FRAME - VK_TO_EASY_FRAMES - 1)) -"
  for ((i = 0; i < SLASHES; i++)); do printf '%s\n' "$SLASH_HOLD_FRAMES A" "$SLASH_GAP_FRAMES -"; done
  echo "$AFTER_LAST_SLASH_FRAMES -"
} >"$script"
mkdir -p "$VK_SCRATCH/shots"
vk_start_xvfb
vk_run_scripted "$binary" "$data" "$script" \
  --shots "$((VK_TO_EASY_FRAMES + 1)):$((FIRST_SLASH_FRAME - 1)):$FLIGHT_SHOTS_EVERY" "$VK_SCRATCH/shots" \
  --shots "$((FIRST_SLASH_FRAME - 2)):$((FIRST_SLASH_FRAME + SLASH_SHOTS_FRAMES)):1" "$VK_SCRATCH/shots"
[ "$VK_GAME_STATUS" -eq 0 ] || vk_fail "the scripted run ended with status $VK_GAME_STATUS"
first_press=$FIRST_SLASH_FRAME

# One line per shot: frame, player pixels, centre x, centre y, pose digest.
table="$VK_SCRATCH/shots.table"
: >"$table"
for shot in "$VK_SCRATCH"/shots/*.ppm; do
  frame=$(basename "$shot" .ppm)
  frame=$((10#$frame))
  logical="$VK_SCRATCH/shots/$frame.png"
  convert "$shot" -sample 320x240! "$logical" || vk_fail "could not read $shot"
  echo "$frame $(player_in_shot "$logical")" >>"$table"
done

# Flying in: the first shot that shows the player, and how far it travels from there.
read -r fly_frame fly_count fly_x _ < <(awk -v min="$MIN_PLAYER_PIXELS" -v max="$MAX_PLAYER_PIXELS" '$2 >= min && $2 <= max' "$table" | head -n 1)
[ -n "${fly_frame:-}" ] || vk_fail "no screenshot shows the player"
cp "$VK_SCRATCH/shots/$fly_frame.png" "$VK_SCRATCH/flying_in.png"

# Standing: the last two shots before the first slash show the same pose in one place.
read -r stand_frame stand_count stand_x stand_y stand_pose < <(awk -v t="$first_press" '$1 < t' "$table" | tail -n 1)
read -r before_frame _ _ _ before_pose < <(awk -v t="$first_press" '$1 < t' "$table" | tail -n 2 | head -n 1)
[ "${stand_count:-0}" -ge "$MIN_PLAYER_PIXELS" ] || vk_fail "the player is not on screen before the slash"
[ "$stand_pose" = "$before_pose" ] ||
  vk_fail "the player was not standing still before the slash (frames $before_frame and $stand_frame differ)"
cp "$VK_SCRATCH/shots/$stand_frame.png" "$VK_SCRATCH/standing.png"
travel=$((stand_x - fly_x))
[ "${travel#-}" -ge "$FLIGHT_DISTANCE" ] ||
  vk_fail "the player moved only $travel pixels between flying in (frame $fly_frame) and standing"
places=$(awk -v a="$fly_frame" -v b="$stand_frame" '$1 >= a && $1 <= b && $3 >= 0 { print $3 }' "$table" | sort -u | wc -l)
[ "$places" -ge 3 ] || vk_fail "the flight in passed through only $places places"
vk_log "flying in at frame $fly_frame (x $fly_x), standing at frame $stand_frame ($stand_x, $stand_y)"

# Slashing: the blade's colours appear right around the player only after the press, in
# shots whose pose differs from the standing one.
box_x=$((stand_x > 56 ? stand_x - 56 : 0))
box_y=$((stand_y > 32 ? stand_y - 32 : 0))
blade_box="112 64 $box_x $box_y"
read -r early _ < <(colour_spread "$VK_SCRATCH/standing.png" "$VK_SCRATCH/blade.colours" $blade_box)
[ "$early" -eq 0 ] || vk_fail "the standing player already shows $early pixels of the blade"
best_frame=
best_count=0
while read -r frame _ _ _ pose; do
  [ "$pose" != "$stand_pose" ] || continue
  read -r count _ < <(colour_spread "$VK_SCRATCH/shots/$frame.png" "$VK_SCRATCH/blade.colours" $blade_box)
  if [ "$count" -gt "$best_count" ]; then
    best_count=$count
    best_frame=$frame
  fi
done < <(awk -v t="$first_press" '$1 >= t' "$table")
[ "$best_count" -ge "$MIN_SLASH_PIXELS" ] || vk_fail "no shot after the press shows the slash"
cp "$VK_SCRATCH/shots/$best_frame.png" "$VK_SCRATCH/slashing.png"
convert "$VK_SCRATCH/standing.png" -crop "112x64+$box_x+$box_y" +repage "$VK_SCRATCH/standing_player.png"
convert "$VK_SCRATCH/slashing.png" -crop "112x64+$box_x+$box_y" +repage "$VK_SCRATCH/slashing_player.png"
vk_log "slash at frame $best_frame ($best_count pixels of the blade)"

vk_log "PASS"
[ -z "${VK_KEEP_SCRATCH:-}" ] || vk_log "pictures kept in $VK_SCRATCH"
