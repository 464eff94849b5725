#!/usr/bin/env bash
# Builds every test with the address and undefined-behaviour sanitizers and runs them headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
cd "$top"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"${ORVANTIS_BUILD_JOBS:-$(nproc)}"
ctest --preset sanitize -j"${ORVANTIS_BUILD_JOBS:-$(nproc)}" --timeout 300 "$@"
