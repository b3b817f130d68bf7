#!/usr/bin/env bash
# Puts an ordemservico database under the local Firebird 3 server, for a shop
# with several workstations:
#
#   scripts/server-db.sh [--network] [--user NAME] PATH
#
#   PATH         the database file on this machine (absolute path); created
#                through the server when it does not exist yet
#   --user NAME  the shop's Firebird user (default ORDEMSERVICO): the
#                workstations log in with it, never with SYSDBA.  Created
#                with a new random password when the server does not know
#                it; a user the administrator made before is taken with its
#                password in SHOP_PASSWORD.  A new database belongs to it; an
#                existing one grants it every table and generator.  Its
#                password is kept on this machine in
#                /etc/firebird/3.0/ordemservico-NAME.password (root only).
#   --network    also let the server accept connections from the other
#                machines of the network (by default Debian's server listens
#                on localhost only): comments out RemoteBindAddress in
#                /etc/firebird/3.0/firebird.conf (a copy is kept as
#                firebird.conf.orig) and RESTARTS the server, which drops
#                the connections of workstations working at that moment
#
# A folder this script creates (the database's, its "backup" folder for the
# server's backups) is given to the server's group ("firebird"); a folder
# that exists already is never changed.  An existing database file is given
# to the group firebird with mode 0660.  The server is started when it is
# not running (no systemd needed: /etc/init.d/firebird3.0).  At the end the
# database is opened through the server as the shop's user, and the lines
# for every workstation are printed.
#
# The administrator's credentials: ISC_USER and ISC_PASSWORD when set, else
# SYSDBA and the password the package wrote into
# /etc/firebird/3.0/SYSDBA.password.  They stay on this machine.  Run it as
# root.  (db/upgrade.sh grants the tables its steps add to the users already
# granted; running this again after an upgrade does no harm.)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

network=0
path=
shop=ORDEMSERVICO
while [ $# -gt 0 ]; do
  case "$1" in
    --network) network=1 ;;
    --user) shift; shop=${1:-} ;;
    --user=*) shop=${1#--user=} ;;
    -h|--help) sed -n '2,37p' "$0"; exit 0 ;;
    -*) echo "server-db: unknown option $1" >&2; exit 2 ;;
    *) path=$1 ;;
  esac
  shift
done
if [ -z "$path" ]; then
  echo "usage: $0 [--network] [--user NAME] PATH" >&2
  exit 2
fi
shop=${shop^^}
if ! [[ "$shop" =~ ^[A-Z][A-Z0-9_]{0,30}$ ]] || [ "$shop" = SYSDBA ]; then
  echo "server-db: the shop's user must be a name of letters, digits and _ (not SYSDBA): $shop" >&2
  exit 2
fi
case "$path" in
  /*) ;;
  *) path=$(pwd)/$path ;;
esac
if [ "$(id -u)" != 0 ]; then
  echo "server-db: run as root (sudo $0 ...): the database must be handed to the server's user" >&2
  exit 1
fi
initscript=/etc/init.d/firebird3.0
conf=/etc/firebird/3.0/firebird.conf
pwfile=/etc/firebird/3.0/SYSDBA.password
shopfile=/etc/firebird/3.0/ordemservico-$shop.password
if [ ! -x "$initscript" ] || ! getent group firebird >/dev/null; then
  echo "server-db: the Firebird 3 server is not installed; run scripts/install-deps.sh --server (package firebird3.0-server)" >&2
  exit 1
fi
isql=$(command -v isql-fb || true)
if [ -z "$isql" ]; then
  echo "server-db: isql-fb not found; run scripts/install-deps.sh --server" >&2
  exit 1
fi
# the server started from here must not inherit a lock folder of root's own
server_ctl() { env -u FIREBIRD_LOCK "$initscript" "$1" >/dev/null; }

# the administrator's credentials
admin_user=${ISC_USER:-SYSDBA}
admin_password=${ISC_PASSWORD:-}
if [ -z "$admin_password" ] && [ -r "$pwfile" ]; then
  admin_password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pwfile" | tail -n 1)
fi
if [ -z "$admin_password" ]; then
  echo "server-db: no password: set ISC_PASSWORD (the server's $admin_user password)" >&2
  exit 1
fi
unset ISC_USER ISC_PASSWORD
admin_sql() { "$isql" -q -bail -user "$admin_user" -password "$admin_password" "$@"; }

# the folders: those made here are the server's; existing ones stay as they are
folder=$(dirname "$path")
made=()
d=$folder
while [ ! -e "$d" ]; do
  made=("$d" "${made[@]}")
  d=$(dirname "$d")
done
for m in "${made[@]}"; do
  mkdir -m 0755 "$m"
done
if [ ${#made[@]} -gt 0 ]; then
  chgrp firebird "$folder"
  chmod 2770 "$folder"
fi
# every folder above must let the server's user pass
d=$folder
while [ "$d" != / ]; do
  if ! runuser -u firebird -- test -x "$d" 2>/dev/null; then
    echo "server-db: the server's user cannot enter $d; give it access (chmod o+x $d) or choose another folder" >&2
    exit 1
  fi
  d=$(dirname "$d")
done
if [ ! -e "$path" ] && ! runuser -u firebird -- test -w "$folder" 2>/dev/null; then
  echo "server-db: the server's user cannot create the database in $folder, a folder this script did not make" >&2
  echo "  and leaves as it is; choose a new folder (e.g. /srv/ordemservico), which the script makes for the server" >&2
  exit 1
fi
backup=$folder/backup
if [ ! -e "$backup" ]; then
  mkdir "$backup"
  chown root:firebird "$backup"
  chmod 2770 "$backup"
elif ! runuser -u firebird -- test -w "$backup" 2>/dev/null; then
  echo "server-db: note: the server's user cannot write into $backup (left as it is): server backups will fail there" >&2
fi

# the server: network access when asked, then running
restart=0
if [ "$network" = 1 ] && grep -q '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*[^[:space:]]' "$conf"; then
  [ -e "$conf.orig" ] || cp -p "$conf" "$conf.orig"
  sed -i 's/^\([[:space:]]*RemoteBindAddress[[:space:]]*=.*\)$/#\1/' "$conf"
  restart=1
fi
if pidof fbguard >/dev/null && [ "$restart" = 1 ]; then
  echo "server-db: --network: restarting the Firebird server so that it listens on the network;"
  echo "  workstations connected at this moment lose their connection (the program reconnects at their next action)"
  server_ctl stop
  for _ in $(seq 1 100); do pidof fbguard firebird >/dev/null || break; sleep 0.1; done
fi
if ! pidof fbguard >/dev/null; then
  server_ctl start
fi
ok=0
for _ in $(seq 1 100); do
  if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    ok=1
    break
  fi
  sleep 0.1
done
if [ "$ok" != 1 ]; then
  echo "server-db: the Firebird server did not start (see /var/log/firebird/firebird3.0.log)" >&2
  exit 1
fi
svc() { fbsvcmgr localhost:service_mgr "$@"; }
if ! svc user "$admin_user" password "$admin_password" info_server_version >/dev/null 2>&1; then
  echo "server-db: the server refused user $admin_user with this password (ISC_USER/ISC_PASSWORD, or $pwfile)" >&2
  exit 1
fi

# the shop's user
known=0
if svc user "$admin_user" password "$admin_password" action_display_user sec_username "$shop" 2>/dev/null \
     | grep -q "^$shop[[:space:]]"; then
  known=1
fi
shop_password=${SHOP_PASSWORD:-}
if [ -z "$shop_password" ] && [ -r "$shopfile" ]; then
  shop_password=$(sed -n 's/^ISC_PASSWORD=//p' "$shopfile" | tail -n 1)
fi
if [ "$known" = 0 ]; then
  if [ -z "$shop_password" ]; then
    shop_password=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 20 || true)
  fi
  svc user "$admin_user" password "$admin_password" action_add_user sec_username "$shop" sec_password "$shop_password"
  echo "server-db: created the Firebird user $shop"
elif [ -z "$shop_password" ]; then
  echo "server-db: the server knows the user $shop but not this script: give its password in SHOP_PASSWORD" >&2
  exit 1
fi
shop_sql() { "$isql" -q -bail -user "$shop" -password "$shop_password" "$@"; }
if ! svc user "$shop" password "$shop_password" info_server_version >/dev/null 2>&1; then
  echo "server-db: the server refused the user $shop with the password given (SHOP_PASSWORD or $shopfile)" >&2
  exit 1
fi
( umask 077; printf 'ISC_USER=%s\nISC_PASSWORD=%s\n' "$shop" "$shop_password" > "$shopfile" )
chmod 600 "$shopfile"

# the database: a new one belongs to the shop's user; an existing one grants
# it everything the program uses
if [ ! -e "$path" ]; then
  # made here by the engine inside isql (root, with the shop's user as the
  # owner), then handed to the server
  ISC_USER=$shop ISC_PASSWORD=$shop_password "$here/db/create-db.sh" "$path"
  chgrp firebird "$path"
  chmod 0660 "$path"
else
  chgrp firebird "$path"
  chmod 0660 "$path"
  owner=$(printf 'SET HEADING OFF;\nSELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = %s;\n' \
            "'RDB\$DATABASE'" | admin_sql "localhost:$path" | tr -d '[:space:]')
  if [ "$owner" != "$shop" ]; then
    admin_sql "localhost:$path" <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS
      WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 AND RDB\$VIEW_BLR IS NULL INTO :NOME DO
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON "' || NOME || '" TO USER $shop';
  FOR SELECT TRIM(RDB\$GENERATOR_NAME) FROM RDB\$GENERATORS
      WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 INTO :NOME DO
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || NOME || '" TO USER $shop';
END^
SET TERM ; ^
COMMIT;
SQL
    echo "server-db: $shop may read and write every table of the database (its owner stays $owner)"
  fi
fi

# the database must open through the server as the shop's user
if ! out=$(echo 'SELECT COUNT(*) FROM CONFIGURACAO;' | shop_sql "localhost:$path" 2>&1); then
  echo "server-db: the server could not open $path as $shop:" >&2
  echo "$out" >&2
  exit 1
fi

host=$(hostname)
address=$(hostname -I 2>/dev/null | awk '{print $1}')
echo "server-db: $path is served by the Firebird server; server backups go to $backup"
echo "Settings file of each workstation (section [TARNELO], each with its own TERMINAL):"
echo "  CAMINHO=$host:$path"
[ -z "$address" ] || echo "  or by address: CAMINHO=$address:$path"
echo "  (on this machine also CAMINHO=localhost:$path)"
echo "The server's user of the workstations is $shop (never SYSDBA); its password is in $shopfile"
echo "(readable by root only).  On each workstation, as each user of the program:"
echo "  scripts/workstation-credentials.sh $shop"
if [ "$network" = 0 ] && grep -q '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*localhost' "$conf"; then
  echo "Note: the server accepts local connections only; run again with --network for the other machines."
fi
