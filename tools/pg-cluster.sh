#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster for the tests.
#   tools/pg-cluster.sh start DIR   -> prints the connection URL on stdout
#   tools/pg-cluster.sh stop DIR
# initdb refuses to run as root, so the cluster belongs to the postgres system user.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?folder}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL server binaries not installed" >&2
  exit 3
fi

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    su postgres -s /bin/sh -c "$*"
  else
    sh -c "$*"
  fi
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    port=$(python3 - <<'PY' 2>/dev/null || echo 55432
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
)
    as_pg "$bindir/initdb -D '$dir/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8 >'$dir/initdb.log' 2>&1"
    as_pg "$bindir/pg_ctl -D '$dir/data' -l '$dir/server.log' -o \"-p $port -k '$dir' -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off\" -w start >/dev/null"
    as_pg "$bindir/psql -h 127.0.0.1 -p $port -U postgres -d postgres -qc \"CREATE ROLE ate LOGIN PASSWORD 'ate' CREATEDB\"" >/dev/null
    as_pg "$bindir/psql -h 127.0.0.1 -p $port -U postgres -d postgres -qc \"CREATE DATABASE ate_test OWNER ate\"" >/dev/null
    # The deadlock test sets how long each of its sessions waits before looking for a cycle.
    as_pg "$bindir/psql -h 127.0.0.1 -p $port -U postgres -d postgres -qc \"GRANT SET ON PARAMETER deadlock_timeout TO ate\"" >/dev/null
    echo "postgresql://ate:ate@127.0.0.1:$port/ate_test"
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      as_pg "$bindir/pg_ctl -D '$dir/data' -m fast -w stop >/dev/null 2>&1" || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
