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
for file in usr/games/vorlank usr/libexec/vorlank/vorlank usr/share/applications/vorlank.desktop \
            usr/share/vorlank/data/stg_00 usr/share/vorlank/data/img_chara0 usr/share/vorlank/data/0.wav \
            usr/share/vorlank/data/bgm4.ogg usr/share/icons/hicolor/32x32/apps/vorlank.png \
            usr/share/doc/vorlank/copyright usr/share/doc/vorlank/changelog.gz \
            usr/share/man/man6/vorlank.6.gz usr/share/metainfo/org.vorlank.Vorlank.metainfo.xml; do
  [ -e "$root/$file" ] || fail "package lacks /$file"
done
[ -x "$root/usr/games/vorlank" ] || fail "the launcher is not executable"
ls "$scratch"/out/vorlank-dbgsym_*.ddeb >/dev/null 2>&1 || fail "no debug symbol package was written"

# What Debian's own checkers say. Every tag of warning level or above fails the test;
# the informational ones are printed for the record.
if command -v lintian >/dev/null 2>&1; then
  lintian --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
  grep -E '^[IN]: ' "$scratch/lintian.log" || true
  if grep -E '^[EWX]: ' "$scratch/lintian.log"; then fail "lintian reports the tags above"; fi
else
  echo "lintian is not installed: the package's Debian checks were skipped"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.vorlank.Vorlank.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log"; fail "the AppStream metainfo does not validate"; }
fi

# Installed under a prefix of the player's own, the launcher goes into bin/.
cmake --install "$build" --prefix "$scratch/local" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; fail "cmake --install into a private prefix failed"; }
[ -x "$scratch/local/bin/vorlank" ] || fail "a private install has no bin/vorlank"
[ -e "$scratch/local/games" ] && fail "a private install made a games/ directory"
grep -q '^Exec=vorlank$' "$root/usr/share/applications/vorlank.desktop" || fail "desktop entry does not start vorlank"

# Run the installed launcher with an offscreen GL context for the window; nobody answers
# the start-up question, whose wait is cut to nothing.
run_game() {
  env -u DISPLAY HOME="$1" XDG_DATA_HOME="${2:-}" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    VORLANK_QUESTION_SECONDS=0 \
    timeout 4 "$root/usr/games/vorlank" </dev/null >"$scratch/game.log" 2>&1 || true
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
