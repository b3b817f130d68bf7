#!/usr/bin/env bash
# Creates a new ordemservico database: db/create-db.sh PATH [--empty]
#   PATH     a file path (embedded) or host:/path (Firebird server; the
#            server's credentials come from ISC_USER and ISC_PASSWORD)
#   --empty  tables and generators only, without the first rows
# Refuses to touch a file that already exists.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 PATH [--empty]" >&2
  exit 2
fi
path=$1
mode=${2:-}
isql=$(command -v isql-fb || command -v isql || true)
if [ -z "$isql" ]; then
  echo "create-db: isql-fb not found (run scripts/install-deps.sh)" >&2
  exit 1
fi
case "$path" in
  *:/*|*:[A-Za-z]:*) remote=1 ;;
  *) remote=0 ;;
esac
if [ "$remote" = 0 ]; then
  if [ -e "$path" ]; then
    echo "create-db: $path already exists; nothing done" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$path")"
fi
# The embedded engine's lock folder: the program's own choice (see
# embeddedLockFolder() in platform/database.h), unless FIREBIRD_LOCK is set
# or the engine is configured to share files between processes.
conf=/etc/firebird/3.0/firebird.conf
[ -z "${FIREBIRD:-}" ] || conf=$FIREBIRD/firebird.conf
servermode=$(sed -n 's/#.*//; s/^[[:space:]]*[Ss][Ee][Rr][Vv][Ee][Rr][Mm][Oo][Dd][Ee][[:space:]]*=[[:space:]]*\([^[:space:]]*\).*$/\1/p' \
  "$conf" 2>/dev/null | tail -n 1)
case "${servermode,,}" in
  ""|super|threadeddedicated) privatelock=1 ;;
  *) privatelock=0 ;;
esac
if [ -z "${FIREBIRD_LOCK:-}" ] && [ "$privatelock" = 1 ]; then
  FIREBIRD_LOCK=/tmp/ordemservico-firebird-$(id -u)
  mkdir -p -m 700 "$FIREBIRD_LOCK"
  if [ ! -O "$FIREBIRD_LOCK" ] || [ -L "$FIREBIRD_LOCK" ]; then
    echo "create-db: $FIREBIRD_LOCK does not belong to $(id -un); remove it or set FIREBIRD_LOCK" >&2
    exit 1
  fi
  export FIREBIRD_LOCK
fi
quoted=${path//\'/\'\'}
user=${ISC_USER:-SYSDBA}
password=${ISC_PASSWORD:-velbrasko}
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$quoted' USER '$user' PASSWORD '$password' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;"
  cat "$here/schema.sql"
  if [ "$mode" != "--empty" ]; then
    cat "$here/first-rows.sql"
  fi
} | "$isql" -q -ch UTF8 -bail
echo "create-db: created $path"
