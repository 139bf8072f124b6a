#!/usr/bin/env bash
# Installs missing packages, configures once and builds incrementally into build/ (or
# $HV_BUILD_DIR). Extra arguments go to `cmake --build`, e.g. `--target hvglinteffects_x64`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
"$top/scripts/deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${HV_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" "$@"
