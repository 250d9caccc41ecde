#!/usr/bin/env bash
# The Debian package: its control data, its files, and its launcher run from a
# scratch root with a player directory of its own.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack did not build the package"; }
deb=$(ls "$scratch"/out/vorlank_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no vorlank_*.deb was written"

depends=$(dpkg-deb -f "$deb" Depends)
for need in libsdl1.2debian libsdl-mixer1.2 libgl1; do
  case "$depends" in *"$need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/vorlank usr/libexec/vorlank/vorlank usr/share/applications/vorlank.desktop \
            usr/share/vorlank/data/stg_00 usr/share/vorlank/data/img_chara0 usr/share/vorlank/data/0.wav \
            usr/share/vorlank/data/bgm4.ogg usr/share/icons/hicolor/32x32/apps/vorlank.png; do
  [ -e "$root/$file" ] || fail "package lacks /$file"
done
[ -x "$root/usr/bin/vorlank" ] || fail "the launcher is not executable"
grep -q '^Exec=vorlank$' "$root/usr/share/applications/vorlank.desktop" || fail "desktop entry does not start vorlank"

# Run the installed launcher: no display and no terminal, so the start-up question
# answers No; an offscreen GL context stands in for the window.
run_game() {
  env -u DISPLAY HOME="$1" XDG_DATA_HOME="${2:-}" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    timeout 4 "$root/usr/bin/vorlank" </dev/null >"$scratch/game.log" 2>&1 || true
}

home="$scratch/home"
mkdir -p "$home"
run_game "$home"
player_dir="$home/.local/share/vorlank"
[ -L "$player_dir/data" ] || fail "data/ was not linked into $player_dir"
[ "$(readlink -f "$player_dir/data")" = "$(readlink -f "$root/usr/share/vorlank/data")" ] \
  || fail "data/ does not point at the installed data"
[ "$(stat -c %s "$player_dir/save" 2>/dev/null)" = 1072 ] || { cat "$scratch/game.log"; fail "no 1072-byte save in $player_dir"; }

# A player's own data directory is kept, and XDG_DATA_HOME is honoured.
xdg="$scratch/xdg"
mkdir -p "$xdg/vorlank/data"
cp "$root/usr/share/vorlank/data/"* "$xdg/vorlank/data/"
run_game "$home" "$xdg"
[ -d "$xdg/vorlank/data" ] && [ ! -L "$xdg/vorlank/data" ] || fail "the player's own data/ was replaced"
[ "$(stat -c %s "$xdg/vorlank/save" 2>/dev/null)" = 1072 ] || fail "XDG_DATA_HOME was not used for the save"

echo "package test passed"
