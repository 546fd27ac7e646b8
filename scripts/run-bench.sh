#!/usr/bin/env bash
# Builds and runs the benchmarks on SQLite and on a throwaway PostgreSQL cluster.
# Arguments go to bench_ciclo (sizes: --caixas, --anteriores, --ritmo, --longa).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${TERVO_BUILD_DIR:-$root/build}
# A first build needs no tests; an existing one keeps its own settings.
if [ -f "$build/CMakeCache.txt" ]; then
    "$root/scripts/build.sh" -DTERVO_SANITIZE=  # never measured under a sanitizer
else
    "$root/scripts/build.sh" -DTERVO_BUILD_TESTS=OFF
fi
pgdir=$(mktemp -d /tmp/tervo-pg.XXXXXX)
chmod 755 "$pgdir"
cleanup() { "$root/scripts/pg-cluster.sh" stop "$pgdir/data" || true; rm -rf "$pgdir"; }
trap cleanup EXIT
export TERVO_BENCH_PG_URL
# Durable, as a plant's server runs.
# TERVO_BENCH_PG_PORT: a port no other cluster on this machine uses (default: a random one).
TERVO_BENCH_PG_URL=$(TERVO_PG_FSYNC=on "$root/scripts/pg-cluster.sh" start "$pgdir/data" \
    "${TERVO_BENCH_PG_PORT:-$(( 20000 + RANDOM % 20000 ))}")
echo "máquina: $(nproc) núcleos ($(uname -m)), carga $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_monitor"
# The plant view: 50 viewers for a minute while a line writes 20 boxes a second, on PostgreSQL.
"$build/bench/bench_painel"
"$build/bench/bench_ciclo" "$@"
