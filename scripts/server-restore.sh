#!/usr/bin/env bash
# Restores a backup of a served database on the server (see docs/servidor.md):
#
#   scripts/server-restore.sh [--user NAME] BACKUP PATH
#
#   BACKUP       a .gbk file on this machine that the server's user can read
#                (the server's own backups, in the folder "backup" beside the
#                database, are)
#   PATH         the database file on this machine (absolute path), replaced
#                when it exists
#   --user NAME  the shop's Firebird user to give its rights (default
#                ORDEMSERVICO); the users that had them in the backup get
#                them again too
#
# Close the program on every workstation first.  The server rebuilds the
# backup as SYSDBA (who then owns the database) into a new file of PATH's
# folder; the shop's users are given their rights in it (db_grant_shop in
# db/lib.sh: a backup whose objects belong to the shop's user is refused).
# Only then is PATH shut down (refused while a workstation still has it
# open: nothing is changed), kept as PATH.before-restore-yyyymmddhhmm (shut
# down; `gfix -online` opens it again) and replaced by the new file (group
# firebird, mode 0660).  A failed restore leaves PATH as it was.  Run it as
# root; the administrator's credentials are found as scripts/server-db.sh
# finds them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/db/lib.sh"
shop=ORDEMSERVICO
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --user) shift; shop=${1:-} ;;
    --user=*) shop=${1#--user=} ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    -*) echo "server-restore: unknown option $1" >&2; exit 2 ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ ${#args[@]} -ne 2 ]; then
  echo "usage: $0 [--user NAME] BACKUP PATH" >&2
  exit 2
fi
backup=$(realpath -m "${args[0]}")
path=$(realpath -m "${args[1]}")
shop=${shop^^}
if [ "$(id -u)" != 0 ]; then
  echo "server-restore: run as root on the server" >&2
  exit 1
fi
if ! db_server_admin; then
  echo "server-restore: no administrator's password: set ISC_PASSWORD (SYSDBA's)" >&2
  exit 1
fi
unset FIREBIRD_LOCK
if ! runuser -u firebird -- test -r "$backup" 2>/dev/null; then
  echo "server-restore: the server's user cannot read $backup: copy it into $(dirname "$path")/backup first" >&2
  exit 1
fi
folder=$(dirname "$path")
stamp=$(date +%Y%m%d%H%M)
new=$folder/.restore-$stamp-$$.fdb
isql() { isql-fb -q -bail "localhost:$1"; }
cleanup() { rm -f "$new"; }
trap cleanup EXIT

echo "server-restore: restoring $backup"
if ! out=$(gbak -c -se localhost:service_mgr "$backup" "$new" 2>&1); then
  echo "$out" | grep -v '^gbak:Exiting before completion' >&2
  echo "server-restore: the restore failed; $path was not changed" >&2
  exit 1
fi
if ! echo 'SELECT COUNT(*) FROM CONFIGURACAO;' | isql "$new" >/dev/null 2>&1; then
  echo "server-restore: $backup holds no database of this program; $path was not changed" >&2
  exit 1
fi
users=$( (echo "$shop"; db_shop_users isql "$new") | sort -u)
for u in $users; do
  if ! db_grant_shop "$u" isql "$new"; then
    echo "server-restore: $path was not changed" >&2
    exit 1
  fi
done

if [ -e "$path" ]; then
  if ! out=$(gfix -shut full -attach 10 "localhost:$path" 2>&1); then
    echo "$out" >&2
    echo "server-restore: $path is still open on a workstation: close the program everywhere and run this again;" \
         "$path was not changed" >&2
    exit 1
  fi
  mv "$path" "$path.before-restore-$stamp"
  echo "server-restore: the replaced database is kept (shut down) as $path.before-restore-$stamp"
fi
mv "$new" "$path"
chgrp firebird "$path"
chmod 0660 "$path"
echo "server-restore: $path restored from $backup; rights given to: $(echo $users)"
