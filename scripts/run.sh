#!/usr/bin/env bash
# Builds the suite's programs (not the tests) and starts one of them: scripts/run.sh [PROGRAM] [FILE...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
cd "$top"
# A build folder made once is brought up to date by the build itself, configuration included.
if [ ! -f "$top/build/default/build.ninja" ]; then
  cmake --preset default >/dev/null
fi
cmake --build --preset default --target orvantis_programs -j"${ORVANTIS_BUILD_JOBS:-$(nproc)}" >&2
prog=DrelmoEdX
case "${1:-}" in
  DrelmoEdX|PravikX|VelnorEdX|QuorvellX|Lisdorn|Orvantis) prog=$1; shift ;;
esac
# The text editor is started as the suite starts it: with -qvs, which gives it its Simulation and
# Tools menus (without it, it is a plain text editor).
if [ "$prog" = VelnorEdX ]; then
  exec "$top/build/default/bin/$prog" -qvs "$@"
fi
exec "$top/build/default/bin/$prog" "$@"
