#!/usr/bin/env bash
# Configures and builds the sanitizer build (clang: ASan, UBSan, libFuzzer coverage):
# the fuzz targets and the soak.   build_sanitized.sh SOURCE_DIR BUILD_DIR [WERROR]
set -euo pipefail
source=$1 build=$2 werror=${3:-OFF}
# The logs stay inside the build directory, out of the tree beside it.
mkdir -p "$build"
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANK_SANITIZE=ON -DVORLANK_WERROR="$werror" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target sanitized_checks >"$build/build.log" 2>&1 \
  || { tail -n 60 "$build/build.log"; exit 1; }
echo "sanitizer build ready in $build"
