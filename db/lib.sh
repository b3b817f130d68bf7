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

# The server administrator's credentials, as scripts/server-db.sh finds
# them: ISC_USER and ISC_PASSWORD when ISC_PASSWORD is set, else SYSDBA and
# the password the server package wrote into
# /etc/firebird/3.0/SYSDBA.password (readable by root only).  Exports
# ISC_USER and ISC_PASSWORD for isql, gbak and gfix; returns 1 when there is
# no password.
db_server_admin() {
  local file=/etc/firebird/3.0/SYSDBA.password password
  [ -z "${ISC_PASSWORD:-}" ] || return 0
  case "${ISC_USER:-SYSDBA}" in
    [Ss][Yy][Ss][Dd][Bb][Aa]) ;;
    *) return 1 ;;
  esac
  [ -r "$file" ] || return 1
  password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$file" | tail -n 1)
  [ -n "$password" ] || return 1
  export ISC_USER=SYSDBA ISC_PASSWORD=$password
}

# The same for a database of the server (PATH host:/path) when the
# credentials are not given; nothing for an embedded file.
#   db_admin_credentials PATH
db_admin_credentials() {
  case "$1" in
    *:/*|*:[A-Za-z]:*) db_server_admin || true ;;
  esac
}

# The rights of the shop's user (the Firebird user whose password the
# workstations hold), the same on every database of the server: it reads
# and writes the program's rows and nothing more.
#   - every table: SELECT, INSERT, UPDATE, DELETE, except
#       VERSAO_BANCO, BACKUP_SERVIDOR  SELECT (written by the upgrade and by
#                                      the server's backup job only)
#       LOG_USUARIO                    SELECT, INSERT (the audit log is only
#                                      ever added to)
#   - every generator: USAGE (GEN_ID, NEXT VALUE FOR)
#   - every stored procedure and function: EXECUTE
# Nothing else: no object of the database is its own, so it can neither
# create, alter nor drop any, nor drop, replace or restore over the
# database, nor make a backup through the service manager.
#
# Gives USER exactly these rights in the database that the isql command
# "$@" (reading standard input, connected as the database's owner or the
# administrator) opens: whatever USER had before is taken back first, in the
# same transaction.  Fails (status 1, with the reason on standard error)
# for a name that is no plain user name, and for a user that owns the
# database or any of its objects (an owner's rights cannot be taken back).
#   db_grant_shop USER isql-command...
db_grant_shop() {
  local user=$1 owned
  shift
  if ! [[ "$user" =~ ^[A-Z][A-Z0-9_]{0,62}$ ]] || [ "$user" = SYSDBA ]; then
    echo "grant: $user is not a user the workstations may use" >&2
    return 1
  fi
  owned=$("$@" <<SQL | sed 's/[[:space:]]//g; /^$/d'
SET HEADING OFF;
SELECT 'database' FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'RDB\$DATABASE' AND RDB\$OWNER_NAME = '$user';
SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS WHERE RDB\$OWNER_NAME = '$user' AND COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;
SELECT TRIM(RDB\$GENERATOR_NAME) FROM RDB\$GENERATORS WHERE RDB\$OWNER_NAME = '$user' AND COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;
SELECT TRIM(RDB\$PROCEDURE_NAME) FROM RDB\$PROCEDURES WHERE RDB\$OWNER_NAME = '$user';
SELECT TRIM(RDB\$FUNCTION_NAME) FROM RDB\$FUNCTIONS WHERE RDB\$OWNER_NAME = '$user';
SELECT TRIM(RDB\$EXCEPTION_NAME) FROM RDB\$EXCEPTIONS WHERE RDB\$OWNER_NAME = '$user';
SQL
  ) || return 1
  if [ -n "$owned" ]; then
    echo "grant: the user $user owns $(echo $owned | sed 's/ /, /g') in this database: a user" \
         "whose password the workstations hold must own nothing (see docs/servidor.md," \
         "\"A database the shop's user owns\")" >&2
    return 1
  fi
  # (the revoke warns of a user that had nothing yet: not an error)
  "$@" 2>&1 >/dev/null <<SQL | { grep -v 'ALL on ALL is not granted' >&2 || true; }
SET AUTODDL OFF;
REVOKE ALL ON ALL FROM USER "$user";
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS
      WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 AND RDB\$VIEW_BLR IS NULL INTO :NOME DO
    EXECUTE STATEMENT 'GRANT '
      || CASE NOME WHEN 'VERSAO_BANCO' THEN 'SELECT' WHEN 'BACKUP_SERVIDOR' THEN 'SELECT'
           WHEN 'LOG_USUARIO' THEN 'SELECT, INSERT' ELSE 'SELECT, INSERT, UPDATE, DELETE' END
      || ' ON "' || NOME || '" TO USER "$user"';
  FOR SELECT TRIM(RDB\$GENERATOR_NAME) FROM RDB\$GENERATORS
      WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 INTO :NOME DO
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || NOME || '" TO USER "$user"';
  FOR SELECT TRIM(RDB\$PROCEDURE_NAME) FROM RDB\$PROCEDURES
      WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 AND RDB\$PACKAGE_NAME IS NULL INTO :NOME DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || NOME || '" TO USER "$user"';
  FOR SELECT TRIM(RDB\$FUNCTION_NAME) FROM RDB\$FUNCTIONS
      WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0 AND RDB\$PACKAGE_NAME IS NULL AND RDB\$MODULE_NAME IS NULL INTO :NOME DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || NOME || '" TO USER "$user"';
END^
SET TERM ; ^
COMMIT;
SQL
  return "${PIPESTATUS[0]}"
}

# The shop's users of a served database: those given every right on the
# configuration (SELECT, INSERT, UPDATE, DELETE), other than its owner and
# the one connected, one name a line.  A read-only account is none of them.
#   db_shop_users isql-command...
db_shop_users() {
  "$@" <<'SQL' | sed 's/[[:space:]]//g; /^$/d'
SET HEADING OFF;
SELECT TRIM(P.RDB$USER) FROM RDB$USER_PRIVILEGES P
  WHERE P.RDB$RELATION_NAME = 'CONFIGURACAO' AND P.RDB$PRIVILEGE IN ('S', 'I', 'U', 'D')
    AND P.RDB$USER_TYPE = 8 AND P.RDB$USER <> CURRENT_USER
    AND P.RDB$USER <> (SELECT R.RDB$OWNER_NAME FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = 'CONFIGURACAO')
  GROUP BY P.RDB$USER HAVING COUNT(DISTINCT P.RDB$PRIVILEGE) = 4;
SQL
}
