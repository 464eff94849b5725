#!/usr/bin/env bash
# Builds the suite and starts one of its programs: scripts/run.sh [PROGRAM] [FILE...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
cd "$top"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
prog=DrelmoEdX
case "${1:-}" in
  DrelmoEdX|PravikX|VelnorEdX|QuorvellX|Lisdorn|Orvantis) prog=$1; shift ;;
esac
if [ ! -x "$top/build/default/bin/$prog" ]; then
  echo "$prog is not part of this build yet." >&2
  exit 1
fi
exec "$top/build/default/bin/$prog" "$@"
