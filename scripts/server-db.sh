#!/usr/bin/env bash
# Puts an ordemservico database under the local Firebird 3 server, for a shop
# with several workstations (see docs/servidor.md):
#
#   scripts/server-db.sh [--network] [--user NAME] [--keep DAYS]
#                        [--backup-at HH:MM | --no-daily-backup] PATH
#
#   PATH         the database file on this machine (absolute path); created
#                when it does not exist yet
#   --user NAME  the shop's Firebird user (default ORDEMSERVICO): the
#                workstations log in with it, never with SYSDBA.  Created
#                with a new random password when the server does not know
#                it; a user the administrator made before is taken with its
#                password in SHOP_PASSWORD.  Its password is kept on this
#                machine in /etc/firebird/3.0/ordemservico-NAME.password
#                (root only).  It never owns the database: it is given the
#                rights the program needs and nothing more (db_grant_shop in
#                db/lib.sh), the database and its objects stay SYSDBA's.
#   --network    also let the server accept connections from the other
#                machines of the network (by default Debian's server listens
#                on localhost only): comments out RemoteBindAddress in
#                /etc/firebird/3.0/firebird.conf (a copy is kept as
#                firebird.conf.orig) and RESTARTS the server, which drops
#                the connections of workstations working at that moment
#   --keep DAYS  the daily backups kept (default 14 days)
#   --backup-at HH:MM  the time of the daily backup (default 12:30, when the
#                server is surely on)
#   --no-daily-backup  removes this database's daily backup job, installs none
#
# The daily backup: scripts/server-backup.sh is installed as
# /usr/local/sbin/ordemservico-backup (root's own copy: a job of root never
# runs a file of the program's folder, which another user may own) and run
# every day by a systemd timer where systemd runs, else by cron
# (/etc/cron.d); one backup is made at once.  Backups go to the folder
# "backup" beside the database.
#
# A folder this script creates (the database's, its "backup" folder) is
# given to the server's group ("firebird"); a folder that exists already is
# never changed.  The database file is given to the group firebird with
# mode 0660.  The server is started when it is not running (no systemd
# needed: /etc/init.d/firebird3.0).  At the end the database is opened
# through the server as the shop's user, and the lines for every
# workstation are printed.
#
# The administrator's credentials: ISC_USER and ISC_PASSWORD when set, else
# SYSDBA and the password the package wrote into
# /etc/firebird/3.0/SYSDBA.password.  They stay on this machine.  Run it as
# root.  Running it again on the same database does no harm (it gives the
# rights again and reinstalls the backup job).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/db/lib.sh"

network=0
path=
shop=ORDEMSERVICO
keep=14
at=12:30
daily=1
while [ $# -gt 0 ]; do
  case "$1" in
    --network) network=1 ;;
    --user) shift; shop=${1:-} ;;
    --user=*) shop=${1#--user=} ;;
    --keep) shift; keep=${1:-} ;;
    --keep=*) keep=${1#--keep=} ;;
    --backup-at) shift; at=${1:-} ;;
    --backup-at=*) at=${1#--backup-at=} ;;
    --no-daily-backup) daily=0 ;;
    -h|--help) sed -n '2,49p' "$0"; exit 0 ;;
    -*) echo "server-db: unknown option $1" >&2; exit 2 ;;
    *) path=$1 ;;
  esac
  shift
done
if [ -z "$path" ]; then
  echo "usage: $0 [--network] [--user NAME] [--keep DAYS] [--backup-at HH:MM | --no-daily-backup] PATH" >&2
  exit 2
fi
if ! [[ "$keep" =~ ^[1-9][0-9]{0,3}$ ]] || ! [[ "$at" =~ ^([01][0-9]|2[0-3]):[0-5][0-9]$ ]]; then
  echo "server-db: --keep takes a number of days, --backup-at a time HH:MM" >&2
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
if [[ "$path" =~ [[:space:]%\\\"\'] ]]; then
  # the daily backup's job line (cron, systemd) takes the path as it is
  echo "server-db: choose a path without spaces, quotes, backslashes or %: $path" >&2
  exit 2
fi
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

# the database: SYSDBA's, a new one as well as one taken over; the shop's
# user is given exactly the rights the program needs
if [ ! -e "$path" ]; then
  # made here by the engine inside isql (root, as SYSDBA), then handed to
  # the server
  env -u ISC_USER -u ISC_PASSWORD "$here/db/create-db.sh" "$path"
fi
chgrp firebird "$path"
chmod 0660 "$path"
owner=$(printf 'SET HEADING OFF;\nSELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = %s;\n' \
          "'RDB\$DATABASE'" | admin_sql "localhost:$path" | tr -d '[:space:]')
if ! db_grant_shop "$shop" admin_sql "localhost:$path"; then
  echo "server-db: $shop was given no rights in $path" >&2
  exit 1
fi
echo "server-db: $shop may read and write the program's rows of the database (its owner is $owner)"

# the database must open through the server as the shop's user
if ! out=$(echo 'SELECT COUNT(*) FROM CONFIGURACAO;' | shop_sql "localhost:$path" 2>&1); then
  echo "server-db: the server could not open $path as $shop:" >&2
  echo "$out" >&2
  exit 1
fi

# the daily backup
job=ordemservico-backup-$(printf '%s' "${path#/}" | sed 's/[^A-Za-z0-9]/-/g')
cronfile=/etc/cron.d/$job
unitdir=/etc/systemd/system
if [ -d /run/systemd/system ] && [ -e "$unitdir/$job.timer" ]; then
  systemctl disable --now "$job.timer" >/dev/null 2>&1 || true
fi
rm -f "$cronfile" "$unitdir/$job.timer" "$unitdir/$job.service"
if [ "$daily" = 1 ]; then
  install -m 0755 -o root -g root "$here/scripts/server-backup.sh" /usr/local/sbin/ordemservico-backup
  command="/usr/local/sbin/ordemservico-backup --keep $keep $path"
  if [ -d /run/systemd/system ]; then
    cat > "$unitdir/$job.service" <<UNIT
[Unit]
Description=ordemservico: the server's daily backup of $path
After=firebird3.0.service

[Service]
Type=oneshot
ExecStart=$command
UNIT
    cat > "$unitdir/$job.timer" <<UNIT
[Unit]
Description=ordemservico: the daily backup of $path

[Timer]
OnCalendar=*-*-* $at:00
Persistent=true

[Install]
WantedBy=timers.target
UNIT
    systemctl daemon-reload
    systemctl enable --now "$job.timer" >/dev/null
    echo "server-db: daily backup at $at by the systemd timer $job.timer (last $keep days kept)"
  else
    printf '# ordemservico: the server'"'"'s daily backup of %s (scripts/server-db.sh)\n%s %s * * * root %s\n' \
      "$path" "$((10#${at#*:}))" "$((10#${at%:*}))" "$command" > "$cronfile"
    chmod 0644 "$cronfile"
    echo "server-db: daily backup at $at by cron, $cronfile (last $keep days kept)"
    if ! command -v cron >/dev/null && [ ! -x /usr/sbin/cron ]; then
      echo "server-db: note: cron is not installed, so the daily backup will not run: apt-get install cron" >&2
    fi
  fi
  if ! /usr/local/sbin/ordemservico-backup --keep "$keep" "$path"; then
    echo "server-db: note: the first backup failed (above); the daily job will try again" >&2
  fi
else
  echo "server-db: no daily backup for $path (--no-daily-backup)"
fi

host=$(hostname)
address=$(hostname -I 2>/dev/null | awk '{print $1}')
echo "server-db: $path is served by the Firebird server; the server's backups go to $backup"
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
