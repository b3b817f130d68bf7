#!/usr/bin/env bash
# Puts an ordemservico database under the local Firebird 3 server, for a shop
# with several workstations:
#
#   scripts/server-db.sh [--network] PATH
#
#   PATH       the database file on this machine (absolute path); created
#              with db/create-db.sh when it does not exist yet
#   --network  also let the server accept connections from the other
#              machines of the network (by default Debian's server listens on
#              localhost only): comments out RemoteBindAddress in
#              /etc/firebird/3.0/firebird.conf (a copy is kept as
#              firebird.conf.orig) and restarts the server
#
# It gives the database file and its folder to the server's group
# ("firebird"), makes a folder PATH's-folder/backup that the server can write
# backups into, starts the server when it is not running (no systemd needed:
# /etc/init.d/firebird3.0), checks that the database opens through the server
# and prints the CAMINHO line for every workstation's settings file.
#
# Credentials: ISC_USER and ISC_PASSWORD when set, else SYSDBA and the
# password the package wrote into /etc/firebird/3.0/SYSDBA.password.
# Runs as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

network=0
path=
for arg in "$@"; do
  case "$arg" in
    --network) network=1 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    -*) echo "server-db: unknown option $arg" >&2; exit 2 ;;
    *) path=$arg ;;
  esac
done
if [ -z "$path" ]; then
  echo "usage: $0 [--network] PATH" >&2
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
if [ ! -x "$initscript" ] || ! getent group firebird >/dev/null; then
  echo "server-db: the Firebird 3 server is not installed; run scripts/install-deps.sh (package firebird3.0-server)" >&2
  exit 1
fi
isql=$(command -v isql-fb || true)
if [ -z "$isql" ]; then
  echo "server-db: isql-fb not found; run scripts/install-deps.sh" >&2
  exit 1
fi

# credentials
if [ -z "${ISC_PASSWORD:-}" ] && [ -r "$pwfile" ]; then
  ISC_PASSWORD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pwfile" | tail -n 1)
fi
ISC_USER=${ISC_USER:-SYSDBA}
if [ -z "${ISC_PASSWORD:-}" ]; then
  echo "server-db: no password: set ISC_PASSWORD (the server's $ISC_USER password)" >&2
  exit 1
fi
export ISC_USER ISC_PASSWORD

# the database and its folders
folder=$(dirname "$path")
mkdir -p "$folder"
# every folder above must let the server's user pass
d=$folder
while [ "$d" != / ]; do
  d=$(dirname "$d")
  if ! runuser -u firebird -- test -x "$d" 2>/dev/null; then
    echo "server-db: the server's user cannot enter $d; give it access (chmod o+x $d) or choose another folder" >&2
    exit 1
  fi
done
if [ ! -e "$path" ]; then
  "$here/db/create-db.sh" "$path"
fi
chgrp firebird "$folder" "$path"
chmod g+rwx "$folder"
chmod 0660 "$path"
backup=$folder/backup
mkdir -p "$backup"
chown root:firebird "$backup"
chmod 2770 "$backup"

# the server: network access when asked, then running
restart=0
if [ "$network" = 1 ] && grep -q '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*[^[:space:]]' "$conf"; then
  [ -e "$conf.orig" ] || cp -p "$conf" "$conf.orig"
  sed -i 's/^\([[:space:]]*RemoteBindAddress[[:space:]]*=.*\)$/#\1/' "$conf"
  restart=1
fi
if pidof fbguard >/dev/null && [ "$restart" = 1 ]; then
  "$initscript" stop >/dev/null
fi
if ! pidof fbguard >/dev/null; then
  "$initscript" start >/dev/null
fi
ok=0
for _ in $(seq 1 50); do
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

# the database must open through the server with these credentials
if ! out=$(echo 'SELECT COUNT(*) FROM RDB$RELATIONS;' | "$isql" -q -user "$ISC_USER" -password "$ISC_PASSWORD" \
             "localhost:$path" 2>&1); then
  case "$out" in
    *"user name and password are not defined"*)
      echo "server-db: the server refused user $ISC_USER with this password (ISC_USER/ISC_PASSWORD, or $pwfile)" >&2 ;;
    *) echo "server-db: the server could not open $path:" >&2; echo "$out" >&2 ;;
  esac
  exit 1
fi

host=$(hostname)
echo "server-db: $path is served by the Firebird server; backups go to $backup"
echo "Settings file of each workstation (section [TARNELO], each with its own TERMINAL):"
echo "  CAMINHO=$host:$path"
echo "  (on this machine also CAMINHO=localhost:$path)"
echo "Environment of each workstation: ISC_USER=$ISC_USER and ISC_PASSWORD=<the server's password>."
if [ "$network" = 0 ] && grep -q '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*localhost' "$conf"; then
  echo "Note: the server accepts local connections only; run again with --network for the other machines."
fi
