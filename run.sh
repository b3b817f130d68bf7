#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded database named in the
# settings file when it does not exist yet, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
# A program folder built by another user (root, for every workstation user
# of the machine) is run as it is: only its owner installs and builds.
if [ -w . ] && { [ ! -e "$BUILD_DIR" ] || [ -w "$BUILD_DIR" ]; }; then
  ./scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target ordemservico
elif [ ! -x "$BUILD_DIR"/ordemservico ]; then
  echo "run.sh: $(pwd)/$BUILD_DIR/ordemservico is not built yet; build it once as the folder's owner ($(stat -c %U .)): ./run.sh" >&2
  exit 1
fi
# The program writes the settings file with its defaults on first start;
# --ensure-database does that and creates the database it names.
"$BUILD_DIR"/ordemservico --ensure-database "$(pwd)/db/create-db.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found.  Start the program under a virtual display, for example:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' ./run.sh"
  exit 1
fi
exec "$BUILD_DIR"/ordemservico "$@"
