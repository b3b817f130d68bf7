#!/usr/bin/env bash
# The server's backup of a database it serves: the daily backup job that
# scripts/server-db.sh installs runs it (as root, on the server); run it by
# hand to make a backup now:
#
#   ordemservico-backup [--keep DAYS] PATH
#
#   PATH         the database file on this machine (absolute path)
#   --keep DAYS  backups of this database older than DAYS days (default 14)
#                are removed after a backup that succeeded; the newest one
#                always stays
#
# The backup is made by the server itself through its service manager
# (gbak -se, as SYSDBA with the password in
# /etc/firebird/3.0/SYSDBA.password, or ISC_USER and ISC_PASSWORD when
# ISC_PASSWORD is set), into the folder "backup" beside the database, named
# DATABASE_yyyymmddhhmm.gbk (DADOS_202601311230.gbk for DADOS.FDB); the file
# belongs to the server's user, mode 0640.  It is written under a temporary
# name and renamed when complete: a failed run leaves no file behind.  The
# database's table BACKUP_SERVIDOR records the last backup made (file and
# time), the last failure and this command, for the workstations' Backup
# form.  Exits non-zero when the backup failed.
set -euo pipefail
keep=14
path=
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) shift; keep=${1:-} ;;
    --keep=*) keep=${1#--keep=} ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    -*) echo "server-backup: unknown option $1" >&2; exit 2 ;;
    *) path=$1 ;;
  esac
  shift
done
if [ -z "$path" ] || ! [[ "$keep" =~ ^[1-9][0-9]{0,3}$ ]]; then
  echo "usage: $0 [--keep DAYS] PATH" >&2
  exit 2
fi
case "$path" in
  /*) ;;
  *) echo "server-backup: give the database's absolute path on this machine: $path" >&2; exit 2 ;;
esac
pwfile=${FIREBIRD_SYSDBA_PASSWORD_FILE:-/etc/firebird/3.0/SYSDBA.password}
if [ -z "${ISC_PASSWORD:-}" ]; then
  if [ ! -r "$pwfile" ]; then
    echo "server-backup: cannot read $pwfile: run it as root on the server" >&2
    exit 1
  fi
  ISC_PASSWORD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pwfile" | tail -n 1)
  ISC_USER=SYSDBA
fi
export ISC_USER=${ISC_USER:-SYSDBA} ISC_PASSWORD
# a lock folder of the caller's would be no business of the server's
unset FIREBIRD_LOCK

self=$(command -v "$0" 2>/dev/null || echo "$0")
case "$self" in /*) ;; *) self=$(pwd)/$self ;; esac
command_line="$self --keep $keep $path"
folder=$(dirname "$path")/backup
base=$(basename "$path")
base=${base%.*}
stamp=$(date +%Y%m%d%H%M)
file=$folder/${base}_$stamp.gbk
tmp=$folder/.${base}_$stamp.gbk.tmp

# The record the workstations read (a database of an earlier schema has no
# table for it: nothing is written there).
record() {
  local sql=$1
  isql-fb -q -bail "localhost:$path" >/dev/null 2>&1 <<SQL || true
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'BACKUP_SERVIDOR')) THEN
    EXECUTE STATEMENT '$sql';
END^
SET TERM ; ^
COMMIT;
SQL
}
quote() { local v=${1//\'/\'\'\'\'}; printf "''%s''" "$v"; }

fail() {
  local why=$1
  rm -f "$tmp"
  echo "server-backup: the backup of $path failed: $why" >&2
  why=$(printf '%s' "$why" | tr '\n' ' ' | cut -c1-1900)
  record "UPDATE OR INSERT INTO BACKUP_SERVIDOR (ID, FALHOU_EM, FALHA, COMANDO) VALUES (1, CURRENT_TIMESTAMP, $(quote "$why"), $(quote "$command_line")) MATCHING (ID)"
  exit 1
}

[ -f "$path" ] || fail "no database file $path"
[ -d "$folder" ] || fail "no folder $folder (scripts/server-db.sh makes it)"
if ! out=$(gbak -b -g -se localhost:service_mgr "$path" "$tmp" 2>&1); then
  fail "$(printf '%s\n' "$out" | grep -v '^gbak:Exiting before completion' | tail -n 3)"
fi
[ -s "$tmp" ] || fail "gbak wrote no file"
chmod 0640 "$tmp"
mv -f "$tmp" "$file"
echo "server-backup: $file"
record "UPDATE OR INSERT INTO BACKUP_SERVIDOR (ID, ARQUIVO, FEITO_EM, COMANDO) VALUES (1, $(quote "$file"), CURRENT_TIMESTAMP, $(quote "$command_line")) MATCHING (ID)"

# the older ones (never the one just made)
find "$folder" -maxdepth 1 -type f -name "${base}_????????????.gbk" ! -path "$file" -mmin +$((keep * 1440)) \
  -print -delete | sed 's/^/server-backup: removed /'
