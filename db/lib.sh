# Shared by the scripts of db/ (sourced): finds isql, and prepares the
# embedded engine's lock folder as the program does.  Sets: isql, remote.
#   db_prepare NAME PATH
db_prepare() {
  local name=$1 path=$2
  isql=$(command -v isql-fb || command -v isql || true)
  if [ -z "$isql" ]; then
    echo "$name: isql-fb not found (run scripts/install-deps.sh)" >&2
    exit 1
  fi
  case "$path" in
    *:/*|*:[A-Za-z]:*) remote=1 ;;
    *) remote=0 ;;
  esac
  # The embedded engine's lock folder: the program's own choice (see
  # embeddedLockFolder() in platform/database.h), unless FIREBIRD_LOCK is set
  # or the engine is configured to share files between processes.
  local conf=/etc/firebird/3.0/firebird.conf servermode privatelock
  [ -z "${FIREBIRD:-}" ] || conf=$FIREBIRD/firebird.conf
  servermode=$(sed -n 's/#.*//; s/^[[:space:]]*[Ss][Ee][Rr][Vv][Ee][Rr][Mm][Oo][Dd][Ee][[:space:]]*=[[:space:]]*\([^[:space:]]*\).*$/\1/p' \
    "$conf" 2>/dev/null | tail -n 1)
  case "${servermode,,}" in
    ""|super|threadeddedicated) privatelock=1 ;;
    *) privatelock=0 ;;
  esac
  if [ "$remote" = 0 ] && [ -z "${FIREBIRD_LOCK:-}" ] && [ "$privatelock" = 1 ]; then
    FIREBIRD_LOCK=/tmp/ordemservico-firebird-$(id -u)
    mkdir -p -m 700 "$FIREBIRD_LOCK"
    if [ ! -O "$FIREBIRD_LOCK" ] || [ -L "$FIREBIRD_LOCK" ]; then
      echo "$name: $FIREBIRD_LOCK does not belong to $(id -un); remove it or set FIREBIRD_LOCK" >&2
      exit 1
    fi
    export FIREBIRD_LOCK
  fi
}

# The highest step number in db/upgrades (0 when there is none): the schema
# version of this release.
db_current_version() {
  local dir=$1 f n max=0
  for f in "$dir"/[0-9][0-9][0-9][0-9]-*.sql; do
    [ -e "$f" ] || continue
    n=$((10#$(basename "$f" | cut -c1-4)))
    [ "$n" -gt "$max" ] && max=$n
  done
  echo "$max"
}
