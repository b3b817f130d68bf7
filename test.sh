#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
# the server too: tests/server runs several workstations against it
./scripts/install-deps.sh --server
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# SANE's test scanner stops its reader thread with an asynchronous cancel,
# which now and then deadlocks inside the C library (about one run in fifteen
# of a paper-jam scan); such a test is ended at its time limit and run again.
ctest --output-on-failure -j "$(nproc)" --repeat until-pass:3 "$@"
