#!/usr/bin/env bash
# Gives the shop's Firebird user a new password (see docs/servidor.md):
#
#   scripts/server-password.sh [NAME]
#
#   NAME  the shop's user (default ORDEMSERVICO), made by scripts/server-db.sh
#
# Run it as root on the server.  The new password is random (or the one in
# SHOP_PASSWORD) and is kept, like the first one, in
# /etc/firebird/3.0/ordemservico-NAME.password (root only); it is not
# printed.  The workstations keep working until they attach again (the
# program's next start, or a reconnection after the server restarted); from
# then on each needs the new password: on every workstation, as each user of
# the program, scripts/workstation-credentials.sh NAME.  The administrator's
# credentials are found as scripts/server-db.sh finds them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/db/lib.sh"
case "${1:-}" in
  -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
esac
shop=${1:-ORDEMSERVICO}
shop=${shop^^}
if ! [[ "$shop" =~ ^[A-Z][A-Z0-9_]{0,30}$ ]] || [ "$shop" = SYSDBA ]; then
  echo "server-password: the shop's user is a name of letters, digits and _ (not SYSDBA): $shop" >&2
  exit 2
fi
if [ "$(id -u)" != 0 ]; then
  echo "server-password: run as root on the server" >&2
  exit 1
fi
if ! db_server_admin; then
  echo "server-password: no administrator's password: set ISC_PASSWORD (SYSDBA's)" >&2
  exit 1
fi
svc() { fbsvcmgr localhost:service_mgr user "$ISC_USER" password "$ISC_PASSWORD" "$@"; }
if ! svc action_display_user sec_username "$shop" 2>/dev/null | grep -q "^$shop[[:space:]]"; then
  echo "server-password: the server has no user $shop (scripts/server-db.sh --user $shop PATH makes it)" >&2
  exit 1
fi
password=${SHOP_PASSWORD:-$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 20 || true)}
file=/etc/firebird/3.0/ordemservico-$shop.password
svc action_modify_user sec_username "$shop" sec_password "$password"
( umask 077; printf 'ISC_USER=%s\nISC_PASSWORD=%s\n' "$shop" "$password" > "$file.new" )
chmod 600 "$file.new"
mv -f "$file.new" "$file"
echo "server-password: $shop has a new password, kept in $file (root only: cat $file)."
echo "On every workstation, as each user of the program, give it the new one:"
echo "  scripts/workstation-credentials.sh $shop"
