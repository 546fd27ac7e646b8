#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL cluster on
# loopback, runs every test on SQLite and PostgreSQL, and stops the cluster.
#   scripts/run-tests.sh                 normal build
#   scripts/run-tests.sh --sanitize address|thread
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then sanitize=${2:?address or thread}; fi
"$root/scripts/install-deps.sh"

build=${TERVO_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}
# Under a sanitizer -O1 and line tables only: a report needs no more, and the
# instrumented build at -O2 -g takes three times as long to compile.
flags=()
[ -n "$sanitize" ] && flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
TERVO_BUILD_DIR=$build "$root/scripts/build.sh" -DTERVO_BUILD_TESTS=ON -DTERVO_SANITIZE="$sanitize" "${flags[@]}"

pgdir=$(mktemp -d /tmp/tervo-pg.XXXXXX)
chmod 755 "$pgdir"
port=$(( 20000 + RANDOM % 20000 ))
cleanup() { "$root/scripts/pg-cluster.sh" stop "$pgdir/data" || true; rm -rf "$pgdir"; }
trap cleanup EXIT
export TERVO_TEST_PG_URL
# The tests check behaviour, not durability: without fsync the suite takes
# about 35 s instead of 54 s on the 2-core machine.
TERVO_TEST_PG_URL=$(TERVO_PG_FSYNC=off "$root/scripts/pg-cluster.sh" start "$pgdir/data" "$port")
echo "PostgreSQL de teste: $TERVO_TEST_PG_URL"

export QT_QPA_PLATFORM=offscreen
[ "$sanitize" = "thread" ] && export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp second_deadlock_stack=1"
[ "$sanitize" = "address" ] && export ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1"
cd "$build"
ctest -j"$(nproc)" --output-on-failure --timeout 300
