#!/usr/bin/env bash
# Desktop host: the core's unit tests under AddressSanitizer and UBSan (build-asan,
# core only, no WebKit), then the host tests of the regular build (build/).
. "$(dirname "$0")/../lib.sh"
cd "$ROOT"

step "Host core tests under ASan+UBSan (build-asan)"
cmake -S "$ROOT" -B "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKELVORIA_SANITIZE=ON \
  -DKELVORIA_BUILD_BACKEND=OFF -DKELVORIA_HOST_DESKTOP=OFF >/dev/null
cmake --build "$ROOT/build-asan" -j2 --target kelvoria_core_tests kelvoria_asset_table_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$ROOT/build-asan/host" --output-on-failure -j2

step "Host tests of the regular build (build/)"
[ -d "$ROOT/build/host" ] || die "build/ is missing: run scripts/build.sh first"
ctest --test-dir "$ROOT/build/host" --output-on-failure -j2
