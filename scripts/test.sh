#!/usr/bin/env bash
# Builds repex and runs every test: first an ordinary build, then the same
# tests under the address and undefined-behaviour sanitizers.
#   scripts/test.sh            both builds
#   scripts/test.sh --quick    the ordinary build only
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run() { # build-dir, extra cmake flags...
    local dir=$1; shift
    cmake -G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    ninja -C "$dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run build
if [ "${1:-}" != "--quick" ]; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run build-asan -DREPEX_SANITIZE=ON -DREPEX_BENCH=OFF -DREPEX_HOST=OFF
fi
