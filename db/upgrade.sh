#!/usr/bin/env bash
# Brings an ordemservico database to the schema of this release:
#   db/upgrade.sh PATH
#   PATH  a file path (embedded, opened as SYSDBA like the program does) or
#         host:/path (Firebird server; the administrator's credentials come
#         from ISC_USER and ISC_PASSWORD, else, run as root on the server,
#         SYSDBA and /etc/firebird/3.0/SYSDBA.password as scripts/server-db.sh
#         finds them)
# The database keeps its schema version in VERSAO_BANCO (none: version 0, a
# database of a release before versions).  Every step db/upgrades/NNNN-*.sql
# above that version is applied in numeric order, each in one transaction
# together with its number as the new version: a step that fails leaves the
# database at the version before it.  A step that meets rows it cannot
# convert stops with exception ATUALIZACAO_IMPEDIDA, whose text names the
# table and the rows to fix; it is printed as "upgrade: TABLE: ...".  A table
# of the program the database lacks entirely is created first, empty, as
# db/schema.sql has it (but one a step creates); a database without the
# tables ORDEM and CLIENTE is no database of this program and is left as it
# is.  The steps check what the database already has, so running this again
# changes nothing.  Close the program on every workstation first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
  echo "usage: $0 PATH" >&2
  exit 2
fi
path=$1
. "$here/lib.sh"
db_prepare upgrade "$path"
db_admin_credentials "$path"
if [ "$remote" = 0 ] && [ ! -f "$path" ]; then
  echo "upgrade: $path does not exist" >&2
  exit 1
fi
# the program's own user for an embedded file (its owner), as create-db.sh
args=(-q -ch UTF8 -bail -user "${ISC_USER:-SYSDBA}")
[ -z "${ISC_PASSWORD:-}" ] || args+=(-password "$ISC_PASSWORD")
args+=("$path")

run_sql() { "$isql" "${args[@]}"; }

# The tables of the database, one name a line.
tables() {
  printf 'SET HEADING OFF;\nSELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL;\n' \
    | run_sql | sed 's/[[:space:]]//g; /^$/d' | sort
}

# What the database holds, one line per object, to tell what a step did.
objects() {
  run_sql <<'SQL' | sed -n 's/^ *\(index\|generator\|trigger\|constraint\|column\) /\1 /p' | sed 's/[[:space:]]*$//' | sort
SET HEADING OFF;
SELECT 'index ' || TRIM(RDB$INDEX_NAME) || ' on ' || TRIM(RDB$RELATION_NAME) FROM RDB$INDICES
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$';
SELECT 'generator ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) || ' on ' || TRIM(RDB$RELATION_NAME) FROM RDB$TRIGGERS
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'constraint ' || TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) || ' on ' || TRIM(RDB$RELATION_NAME)
  FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY');
SELECT 'column ' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' '
  || CASE F.RDB$FIELD_TYPE WHEN 37 THEN 'VARCHAR(' || F.RDB$CHARACTER_LENGTH || ')'
       WHEN 14 THEN 'CHAR(' || F.RDB$CHARACTER_LENGTH || ')' ELSE 'type ' || F.RDB$FIELD_TYPE END
  || IIF(RF.RDB$NULL_FLAG = 1, ' NOT NULL', '')
  FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
  WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0;
SQL
}

# Nothing is written into a database of another program.
have=$(tables)
for t in ORDEM CLIENTE; do
  if ! grep -qx "$t" <<<"$have"; then
    echo "upgrade: $path has no table $t: it is not a database of this program; nothing was changed" >&2
    exit 1
  fi
done

# The version table of a database made before versions; its one row.
run_sql <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO_BANCO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE VERSAO_BANCO (VERSAO INTEGER NOT NULL)';
END^
SET TERM ; ^
COMMIT;
INSERT INTO VERSAO_BANCO (VERSAO) SELECT 0 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM VERSAO_BANCO);
COMMIT;
SQL
read_version() {
  printf 'SET HEADING OFF;\nSELECT MAX(VERSAO) FROM VERSAO_BANCO;\n' | run_sql | tr -d '[:space:]'
}
version=$(read_version)
case "$version" in
  ''|*[!0-9]*) echo "upgrade: cannot read the schema version of $path" >&2; exit 1 ;;
esac
target=$(db_current_version "$here/upgrades")
echo "upgrade: $path is at schema version $version; this release's is $target"
if [ "$version" -gt "$target" ]; then
  echo "upgrade: the database is newer than this release: use the program of its release" >&2
  exit 1
fi

# The exception a step stops with, the procedures the steps share, and the
# tables of the program the database lacks (a table a step creates is left
# to that step), in one transaction before the first step.  The steps make
# and drop their indexes through the shared procedures:
#   EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_NAME', 'ON TABLE (COLUMNS)');
#   EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_NAME', 'ON TABLE (COLUMNS)', TRUE);  -- descending
#   EXECUTE PROCEDURE ATUALIZACAO_REMOVE_INDICE('IX_NAME');
# each of which does nothing when the index already exists (or is already
# gone), so a step runs again unchanged.  The procedures are dropped when the
# upgrade ends, however it ends; a run killed outright leaves them, and the
# next run makes them again and drops them.
missing=$(comm -23 <(sed -n 's/^CREATE TABLE \([A-Z0-9_]*\) (.*$/\1/p' "$here/schema.sql" | sort) <(tables) \
  | while read -r t; do grep -qs "CREATE TABLE $t (" "$here"/upgrades/*.sql || echo "$t"; done)
{
  echo "SET AUTODDL OFF;"
  echo "SET TERM ^ ;"
  echo "EXECUTE BLOCK AS BEGIN"
  echo "  IF (NOT EXISTS (SELECT 1 FROM RDB\$EXCEPTIONS WHERE RDB\$EXCEPTION_NAME = 'ATUALIZACAO_IMPEDIDA')) THEN"
  echo "    EXECUTE STATEMENT 'CREATE EXCEPTION ATUALIZACAO_IMPEDIDA ''the database holds rows this upgrade cannot convert''';"
  echo "END^"
  cat <<'SQL'
CREATE OR ALTER PROCEDURE ATUALIZACAO_CRIA_INDICE (NOME VARCHAR(63), DEFINICAO VARCHAR(1000),
                                                   DESCENDENTE BOOLEAN = FALSE) AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME)) THEN
    EXECUTE STATEMENT 'CREATE ' || IIF(DESCENDENTE, 'DESCENDING ', '') || 'INDEX ' || NOME || ' ' || DEFINICAO;
END^
CREATE OR ALTER PROCEDURE ATUALIZACAO_REMOVE_INDICE (NOME VARCHAR(63)) AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME)) THEN
    EXECUTE STATEMENT 'DROP INDEX ' || NOME;
END^
SQL
  echo "SET TERM ; ^"
  for t in $missing; do
    sed -n "/^CREATE TABLE $t (/,/^);/p" "$here/schema.sql"
  done
  echo "COMMIT;"
} | run_sql
remove_helpers() {
  run_sql <<'SQL' >/dev/null 2>&1 || echo "upgrade: the procedures ATUALIZACAO_* could not be dropped; the next run drops them" >&2
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE RDB$PROCEDURE_NAME IN ('ATUALIZACAO_CRIA_INDICE', 'ATUALIZACAO_REMOVE_INDICE') INTO :NOME DO
    EXECUTE STATEMENT 'DROP PROCEDURE ' || NOME;
END^
SET TERM ; ^
COMMIT;
SQL
}
trap 'status=$?; remove_helpers; exit $status' EXIT
if [ -n "$missing" ]; then
  echo "upgrade: tables the database lacked, created empty"
  printf '  + table %s\n' $missing
fi

applied=0
for step in "$here"/upgrades/[0-9][0-9][0-9][0-9]-*.sql; do
  [ -e "$step" ] || continue
  n=$((10#$(basename "$step" | cut -c1-4)))
  [ "$n" -gt "$version" ] || continue
  echo "upgrade: step $(basename "$step")"
  before=$(objects)
  errors=$(mktemp)
  if ! {
    echo "SET AUTODDL OFF;"
    cat "$step"
    echo ""
    echo "UPDATE VERSAO_BANCO SET VERSAO = $n;"
    echo "COMMIT;"
  } | run_sql 2>"$errors"; then
    # rows the step cannot convert, as the step names them; any other error
    # as the engine tells it
    stop=$(sed -n '/^-ATUALIZACAO_IMPEDIDA$/{n;s/^-/upgrade: /p;}' "$errors")
    if [ -n "$stop" ]; then
      echo "$stop" >&2
    else
      cat "$errors" >&2
    fi
    rm -f "$errors"
    echo "upgrade: step $(basename "$step") failed and was undone; $path stays at version $version" >&2
    exit 1
  fi
  cat "$errors" >&2
  rm -f "$errors"
  after=$(objects)
  changes=$(diff <(echo "$before") <(echo "$after") | sed -n 's/^< /  - /p; s/^> /  + /p' || true)
  if [ -n "$changes" ]; then
    echo "$changes"
  else
    echo "  (nothing to change)"
  fi
  version=$n
  applied=$((applied + 1))
done
if [ "$applied" = 0 ]; then
  echo "upgrade: nothing to do; $path is at version $version"
else
  echo "upgrade: $path is now at schema version $version"
fi

# A served database: its shop's users (scripts/server-db.sh) are given
# their rights again (db_grant_shop in db/lib.sh), on the tables and
# generators the steps added too, so that the workstations go on working
# after an upgrade; an account granted less (a read-only one) is left as it
# is.  Nothing for an embedded file.
[ "$remote" = 1 ] || exit 0
owner=$(printf 'SET HEADING OFF;\nSELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = %s;\n' \
          "'CONFIGURACAO'" | run_sql | tr -d '[:space:]')
if [ -n "$owner" ] && [ "$owner" != SYSDBA ]; then
  echo "upgrade: note: the tables of $path belong to the user $owner, not to SYSDBA: if the workstations" \
       "log in as $owner they can alter and drop them (see docs/servidor.md, \"A database the shop's user owns\")" >&2
fi
users=$(db_shop_users run_sql) || users=
for u in $users; do
  if ! db_grant_shop "$u" run_sql; then
    echo "upgrade: the rights of the shop's user $u could not be given here:" \
         "run scripts/server-db.sh --user $u on the server for this database" >&2
  fi
done
