#!/usr/bin/env bash
# Set-up on a fresh Debian 12 machine: install the Debian packages that are missing,
# configure and build everything (game, tools, data, tests), then play or test.
#   bash tools/setup.sh play   build, then start the game from build/ (which holds data/)
#   bash tools/setup.sh test   build, then run every test through CTest (the browser
#                              build and its test in headless Chromium included)
#   bash tools/setup.sh web    build, and the browser version into build-web/ (serve that
#                              directory and open its index.html)
set -euo pipefail

mode=${1:-play}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl1.2-compat-dev libsdl-mixer1.2-dev libgl-dev libgl1-mesa-dri
  libvorbis-dev libpng-dev
  libxtst-dev  # the key-to-screen benchmark sends keys with XTest
  dpkg-dev  # cpack -G DEB finds the package's Depends with dpkg-shlibdeps
  # The window tests: a private X server, input, screenshots, a window manager (openbox),
  # without which full screen cannot be seen under Xvfb, and a Wayland compositor
  # (weston, drawn in a window of that X server) to run the game as a Wayland client.
  xvfb xauth xdotool x11-utils x11-apps imagemagick openbox weston
  clang libclang-rt-14-dev file
)
case "$mode" in
  play | test | web) ;;
  *)
    echo "setup: unknown mode '$mode' (use play, test or web)" >&2
    exit 2
    ;;
esac
# Only the test run needs Debian's own package and desktop entry checkers, and
# debootstrap for the minimal Debian 12 the package is installed in.
if [ "$mode" = test ]; then
  packages+=(lintian appstream desktop-file-utils debootstrap clang-format)
fi
# The browser build: Debian's Emscripten; its test drives Debian's Chromium with
# puppeteer-core from npm (a node of the machine's own is fine if it brings npm).
if [ "$mode" = test ] || [ "$mode" = web ]; then
  packages+=(emscripten)
  if [ "$mode" = test ]; then
    packages+=(chromium)
    command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
  fi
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
web=OFF
if [ "$mode" = test ] || [ "$mode" = web ]; then web=ON; fi
# The test run treats warnings as errors; playing builds whatever the compiler says.
werror=OFF
if [ "$mode" = test ]; then werror=ON; fi
if [ "$mode" = test ]; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANK_WEB=$web -DVORLANK_WERROR=$werror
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
  web)
    echo "The browser build is in $root/build-web: serve it, for example with"
    echo "  python3 -m http.server -d $root/build-web 8000"
    echo "and open http://localhost:8000/"
    ;;
esac
