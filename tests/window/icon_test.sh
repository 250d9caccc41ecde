#!/usr/bin/env bash
# The window icon: a file that is not a sensible icon is left out with a message and the
# game starts as usual; the largest sensible one (256x256) becomes the window's icon.
#   icon_test.sh GAME_BINARY DATA_DIR
# Each case runs the game on the data with its own data/icon.bmp, up to the question.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
# The game's peak memory at the question is far below this; a header's claim of
# 16000x16000 once cost 766 MB.
MAX_PEAK_KB=400000

[ -d "$data" ] || vk_fail "no data directory at '$data'"
vk_setup
vk_start_xvfb

icons="$VK_SCRATCH/icons"
mkdir -p "$icons"
convert -size 2048x2048 xc:red -type TrueColor "BMP3:$icons/huge.bmp"
convert -size 256x256 xc:blue -type TrueColor "BMP3:$icons/largest.bmp"
convert -size 32x32 xc:green -type TrueColor "BMP3:$icons/small.bmp"
# 1 KB whose header says 16000x16000: width and height are at bytes 18 and 22.
head -c 1024 "$icons/largest.bmp" >"$icons/claim.bmp"
printf '\x80\x3e\x00\x00\x80\x3e\x00\x00' | dd of="$icons/claim.bmp" bs=1 seek=18 conv=notrunc status=none
mkdir "$icons/directory.bmp"

# icon_case NAME FILE EXPECTED_MESSAGE ("" for none) EXPECTED_ICON ("" for none, else "W x H")
icon_case() {
  local name=$1 icon=$2 message=$3 want_icon=$4 mod="$VK_SCRATCH/data-$1" peak seen
  mkdir -p "$mod"
  for file in "$data"/*; do [ "$(basename "$file")" = icon.bmp ] || ln -s "$file" "$mod/"; done
  if [ -d "$icon" ]; then mkdir "$mod/icon.bmp"; else ln -s "$icon" "$mod/icon.bmp"; fi
  rm -rf "$VK_SCRATCH/game"
  vk_start_game "$binary" "$mod"
  vk_wait_question
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$VK_GAME_PID/status")
  [ "$peak" -le "$MAX_PEAK_KB" ] || vk_fail "$name: the game's peak memory is $peak kB"
  if [ -n "$message" ]; then
    grep -q "^vorlank: data/icon.bmp $message" "$VK_SCRATCH/game.log" || vk_fail "$name: no message '$message'"
  else
    [ ! -s "$VK_SCRATCH/game.log" ] || vk_fail "$name: the game said: $(cat "$VK_SCRATCH/game.log")"
  fi
  # The first two numbers of the property are the icon's size; they are all that is read.
  seen=$(xprop -len 8 -id "$VK_WINDOW" _NET_WM_ICON 2>/dev/null | sed -n 's/.*Icon (\([0-9]* x [0-9]*\)).*/\1/p' | head -n 1)
  [ "$seen" = "$want_icon" ] || vk_fail "$name: the window's icon is '${seen:-none}', not '${want_icon:-none}'"
  vk_log "$name: ${message:-no message}; icon ${seen:-none}; peak memory $peak kB"
  kill "$VK_GAME_PID"
  wait "$VK_GAME_PID" 2>/dev/null
  VK_GAME_PID=
}

icon_case huge "$icons/huge.bmp" "is 2048x2048, larger than a window icon" ""
icon_case claim "$icons/claim.bmp" "is 16000x16000, larger than a window icon" ""
icon_case directory "$icons/directory.bmp" "cannot be read" ""
icon_case largest "$icons/largest.bmp" "" "256 x 256"
icon_case small "$icons/small.bmp" "" "32 x 32"
vk_log "PASS"
