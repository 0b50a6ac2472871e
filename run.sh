#!/usr/bin/env bash
# Build (Release) and start one of the programs: probedesk (default),
# probedesk_large, glyphsmith or flashkit.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prog="${1:-probedesk}"
case "$prog" in probedesk|probedesk_large|glyphsmith|flashkit) ;; *)
  echo "usage: $0 [probedesk|probedesk_large|glyphsmith|flashkit]" >&2; exit 2;; esac
"$here/cmake/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" --target "$prog" -j "$(nproc)"
mkdir -p "$here/build/run"
cd "$here/build/run"
exec "$here/build/bin/$prog"
