#!/usr/bin/env bash
# Keeps the shop's Firebird user and password for this workstation's user,
# in a file only that user can read:
#
#   scripts/workstation-credentials.sh USER
#
# Asks for the password (printed by scripts/server-db.sh on the server, kept
# there in /etc/firebird/3.0/ordemservico-USER.password) and writes
# Servidor.ini (section [SERVIDOR], USUARIO and SENHA, mode 0600) beside the
# program's settings file: $ORDEMSERVICO_INI's folder, else
# ${XDG_CONFIG_HOME:-~/.config}/ordemservico.  Run it as the workstation's
# user, not as root.  The password may also come on standard input.
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 USER   (the shop's Firebird user printed by scripts/server-db.sh)" >&2
  exit 2
fi
user=$1
if [ -n "${ORDEMSERVICO_INI:-}" ]; then
  folder=$(dirname "$ORDEMSERVICO_INI")
else
  folder=${XDG_CONFIG_HOME:-$HOME/.config}/ordemservico
fi
if [ -t 0 ]; then
  read -rsp "Password of the Firebird user $user: " password
  echo
else
  IFS= read -r password || true
fi
if [ -z "$password" ]; then
  echo "workstation-credentials: no password given; nothing written" >&2
  exit 1
fi
umask 077
mkdir -p "$folder"
file=$folder/Servidor.ini
tmp=$(mktemp "$folder/.Servidor.ini.XXXXXX")
printf '[SERVIDOR]\r\nUSUARIO=%s\r\nSENHA=%s\r\n' "$user" "$password" > "$tmp"
chmod 600 "$tmp"
mv -f "$tmp" "$file"
echo "workstation-credentials: $file written (mode 0600, readable by $(id -un) only)"
