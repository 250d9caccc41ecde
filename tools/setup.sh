#!/usr/bin/env bash
# Set-up on a fresh Debian 12 machine: install the Debian packages that are missing,
# configure and build everything (game, tools, data, tests), then play or test.
#   bash tools/setup.sh play   build, then start the game from build/ (which holds data/)
#   bash tools/setup.sh test   build, then run every test through CTest
set -euo pipefail

mode=${1:-play}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl1.2-compat-dev libsdl-mixer1.2-dev libgl-dev libgl1-mesa-dri
  libvorbis-dev libpng-dev
  # The window tests: a private X server, input, screenshots, a window manager (openbox),
  # without which full screen cannot be seen under Xvfb, and a Wayland compositor
  # (weston, drawn in a window of that X server) to run the game as a Wayland client.
  xvfb xauth xdotool x11-utils x11-apps imagemagick openbox weston
  clang libclang-rt-14-dev file
)
# Only the test run needs Debian's own package checkers.
if [ "$mode" = test ]; then
  packages+=(lintian appstream)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt_get=(apt-get)
  elif command -v sudo >/dev/null 2>&1; then
    apt_get=(sudo apt-get)
  else
    echo "setup: these Debian packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
  "${apt_get[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

case "$mode" in
  play)
    cd "$build"
    exec ./vorlank
    ;;
  test)
    cd "$build"
    exec ctest --output-on-failure -j "$jobs" --timeout 1800
    ;;
  *)
    echo "setup: unknown mode '$mode' (use play or test)" >&2
    exit 2
    ;;
esac
