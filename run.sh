#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database named in the
# settings file when it does not exist yet, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)" --target ordemservico
# The program writes the settings file with its defaults on first start;
# --ensure-database does that and creates the database it names.
"$BUILD_DIR"/ordemservico --ensure-database "$(pwd)/db/create-db.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found.  Start the program under a virtual display, for example:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' ./run.sh"
  exit 1
fi
exec "$BUILD_DIR"/ordemservico "$@"
