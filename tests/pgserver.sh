#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: a fresh cluster in its own
# folder, listening only on a unix socket there, run as an unprivileged user.
#   pgserver.sh start DIR   (prints nothing; the tests find it through DIR)
#   pgserver.sh stop DIR
set -euo pipefail
cmd=$1
dir=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bindir" ] || { echo "pgserver: no PostgreSQL server installed (package postgresql)" >&2; exit 1; }
# The server refuses to run as root.
as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(runuser -u postgres --)
fi
case "$cmd" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ ${#as[@]} -eq 0 ] || chown postgres: "$dir"
  chmod 700 "$dir"
  "${as[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # One role that must give its password (from a password file), for the
  # tests of a refused login.
  cat >"$dir/data/pg_hba.conf" <<HBA
local all pwuser scram-sha-256
local all all trust
HBA
  cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
port = 5432
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
  "${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  "${as[@]}" "$bindir/psql" -h "$dir" -U postgres -d postgres -qAt -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE pwuser LOGIN PASSWORD 'right'" -c "CREATE DATABASE pharmacy_tests" >/dev/null
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: pgserver.sh start|stop DIR" >&2
  exit 2
  ;;
esac
