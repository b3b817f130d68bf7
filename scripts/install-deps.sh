#!/usr/bin/env bash
# Installs everything needed to build, run and test ordemservico on Debian 12.
# Idempotent: packages already present are skipped; nothing fails when all is there.
#   scripts/install-deps.sh            a workstation: the database client and
#                                      the embedded engine, no server
#   scripts/install-deps.sh --server   also the Firebird server (the machine
#                                      that serves the shop's database)
set -euo pipefail

PKGS=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libjpeg62-turbo-dev libsane-dev sane-utils libsane1
  zlib1g-dev
  libcups2-dev cups cups-client cups-bsd
  googletest libgtest-dev
  xvfb xauth fonts-liberation2 fonts-dejavu-core
  qpdf poppler-utils
  qt6-translations-l10n
  libreoffice-writer-nogui
)

if [ "${1:-}" = "--server" ]; then
  PKGS+=(firebird3.0-server)
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
