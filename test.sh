#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.  A run
# passes only when every test passes the first time: nothing is run again.
#
#   ./test.sh [ctest options]             the suite, in build/
#   ./test.sh --sanitize [ctest options]  the suite built with AddressSanitizer
#                                         and UndefinedBehaviorSanitizer, in
#                                         build-sanitize/
set -euo pipefail
cd "$(dirname "$0")"
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
    shift
fi
# the server too: tests/server runs several workstations against it
./scripts/install-deps.sh --server
if [ "$sanitize" = 1 ]; then
    BUILD_DIR=${BUILD_DIR:-build-sanitize}
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # instrumented code runs a few times slower: each test gets longer
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DOS_TEST_TIMEOUT=300
    # Any report ends the test with a failure.  The leaks of libraries outside
    # the project (the Firebird client, SANE's test backend) are listed in the
    # suppressions file.  intercept_tls_get_addr=0 works around a fault of
    # this compiler's leak checker (GCC 12), which now and then crashes
    # reading the dynamic thread-local blocks of a thread that is ending (the
    # Firebird client's threads at exit).
    export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
    export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
else
    BUILD_DIR=${BUILD_DIR:-build}
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
