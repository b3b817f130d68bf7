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
. "$here/lib.sh"
db_prepare create-db "$path"
if [ "$remote" = 0 ]; then
  if [ -e "$path" ]; then
    echo "create-db: $path already exists; nothing done" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$path")"
fi
version=$(db_current_version "$here/upgrades")
quoted=${path//\'/\'\'}
user=${ISC_USER:-SYSDBA}
password=${ISC_PASSWORD:-velbrasko}
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$quoted' USER '$user' PASSWORD '$password' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;"
  cat "$here/schema.sql"
  echo "INSERT INTO VERSAO_BANCO (VERSAO) VALUES ($version);"
  echo "COMMIT;"
  if [ "$mode" != "--empty" ]; then
    cat "$here/first-rows.sql"
  fi
} | "$isql" -q -ch UTF8 -bail
echo "create-db: created $path (schema version $version)"
