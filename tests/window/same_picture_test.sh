#!/usr/bin/env bash
# Runs the pixel comparison of the backend's shortcuts (same_picture.cpp) under a private
# Xvfb, in a scratch directory with the data, where the results scene may write its save.
#   same_picture_test.sh CHECK_BINARY DATA_DIR
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$(readlink -f "$1")
data=$(readlink -f "$2")
[ -x "$binary" ] || vk_fail "no check program at '$1'"
[ -d "$data" ] || vk_fail "no data directory at '$2'"

vk_setup
vk_start_xvfb
mkdir -p "$VK_SCRATCH/game"
ln -s "$data" "$VK_SCRATCH/game/data"
(cd "$VK_SCRATCH/game" && SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$VK_SCRATCH/config" "$binary" </dev/null) ||
  vk_fail "the shortcuts changed the picture (or the check could not run)"
vk_log "every frame compared alike"
