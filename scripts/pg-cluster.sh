#!/usr/bin/env bash
# Throwaway PostgreSQL cluster on loopback for the tests, the demo and the
# benchmarks; durable (fsync on), so that its figures are those of a real server.
# TERVO_PG_FSYNC=off trades that for speed where durability is not measured.
#   pg-cluster.sh start DIR PORT   -> prints the connection URL
#   pg-cluster.sh stop DIR
set -euo pipefail
cmd=${1:?start|stop}; dir=${2:?folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL server not installed" >&2; exit 1; }
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
case "$cmd" in
  start)
    port=${3:-55432}
    fsync=${TERVO_PG_FSYNC:-on}
    case "$fsync" in on|off) ;; *) echo "TERVO_PG_FSYNC: on or off" >&2; exit 2 ;; esac
    if [ ! -f "$dir/PG_VERSION" ]; then
      mkdir -p "$dir"
      [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
      as_pg "$bindir/initdb" -N -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D "$dir" >/dev/null
      # One role that must give a password, for the tests of a refused login.
      { echo "host all tervo_senha 127.0.0.1/32 scram-sha-256"; cat "$dir/pg_hba.conf"; } > "$dir/pg_hba.new"
      mv "$dir/pg_hba.new" "$dir/pg_hba.conf"
      [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir/pg_hba.conf"
    fi
    as_pg "$bindir/pg_ctl" -w -D "$dir" -l "$dir/server.log" \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=$fsync" start >/dev/null
    as_pg "$bindir/psql" -h 127.0.0.1 -p "$port" -U postgres -qAt -c "select 1" postgres >/dev/null
    echo "postgresql://postgres@127.0.0.1:$port/postgres"
    ;;
  stop)
    [ -f "$dir/postmaster.pid" ] && as_pg "$bindir/pg_ctl" -w -D "$dir" -m fast stop >/dev/null || true
    ;;
  *) echo "usage: $0 start DIR [PORT] | stop DIR" >&2; exit 2 ;;
esac
