#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (or $HV_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
"$top/scripts/deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${HV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" -- --no-print-directory "$@"
