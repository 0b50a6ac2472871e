#!/usr/bin/env bash
# Build everything and run every test through CTest (offscreen), then the
# unit tests once more in an AddressSanitizer/UBSan build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/cmake/setup.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j "$jobs"
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 300)
if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPD_SANITIZE=ON >/dev/null
  cmake --build "$here/build-asan" -j "$jobs"
  export LSAN_OPTIONS="suppressions=$here/cmake/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  (cd "$here/build-asan" && ctest --output-on-failure -j "$jobs" --timeout 600 -L unit)
fi
