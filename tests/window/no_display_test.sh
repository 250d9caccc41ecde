#!/usr/bin/env bash
# Started where no video driver can show a window, the game says so in one line and ends
# with status 1 at once; a driver chosen with SDL_VIDEODRIVER is honoured.
#   no_display_test.sh GAME_BINARY DATA_DIR
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
# Far more than the game needs to give up, and far less than it would run unseen.
LIMIT_SECONDS=20

VK_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vorlank-nodisplay.XXXXXX")
trap 'rm -rf "$VK_SCRATCH"' EXIT
mkdir -p "$VK_SCRATCH/game"
ln -s "$data" "$VK_SCRATCH/game/data"

# Runs the game with the display variables given as NAME=VALUE (all others unset).
run_without_display() {
  (cd "$VK_SCRATCH/game" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" \
    SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$VK_SCRATCH" XDG_CONFIG_HOME="$VK_SCRATCH/config" \
    timeout "$LIMIT_SECONDS" "$binary" </dev/null >"$VK_SCRATCH/out.log" 2>"$VK_SCRATCH/err.log")
}

for case in "none" "DISPLAY=:9999" "WAYLAND_DISPLAY=vorlank-none" "DISPLAY=:9999 WAYLAND_DISPLAY=vorlank-none"; do
  variables=()
  [ "$case" = none ] || read -r -a variables <<<"$case"
  run_without_display "${variables[@]}"
  status=$?
  [ "$status" -eq 1 ] || vk_fail "$case: exit status $status, not 1 (124: still running after $LIMIT_SECONDS s)"
  lines=$(wc -l <"$VK_SCRATCH/err.log")
  [ "$lines" -eq 1 ] && grep -q '^vorlank: no display to show the window on' "$VK_SCRATCH/err.log" ||
    vk_fail "$case: the game said: $(cat "$VK_SCRATCH/err.log")"
  [ ! -s "$VK_SCRATCH/out.log" ] || vk_fail "$case: the game wrote to its output: $(cat "$VK_SCRATCH/out.log")"
  [ ! -e "$VK_SCRATCH/game/save" ] || vk_fail "$case: the game got as far as its save file"
  vk_log "$case: $(cat "$VK_SCRATCH/err.log"), status 1"
done

# An off-screen driver chosen by the caller is taken: the game opens its window there and
# waits on the start-up question, saying nothing.
(cd "$VK_SCRATCH/game" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
  SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$VK_SCRATCH" XDG_CONFIG_HOME="$VK_SCRATCH/config" \
  "$binary" </dev/null >"$VK_SCRATCH/out.log" 2>"$VK_SCRATCH/err.log") &
game=$!
sleep 3
kill -0 "$game" 2>/dev/null || vk_fail "with SDL_VIDEODRIVER=offscreen the game ended: $(cat "$VK_SCRATCH/err.log")"
[ ! -s "$VK_SCRATCH/err.log" ] || vk_fail "with SDL_VIDEODRIVER=offscreen the game said: $(cat "$VK_SCRATCH/err.log")"
kill "$game"
wait "$game" 2>/dev/null
vk_log "SDL_VIDEODRIVER=offscreen is honoured"
vk_log "PASS"
