#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS.
#   scripts/fuzz.sh [SECONDS]          default 60 s each; the corpus each grows is
#                                      kept in build-fuzz/corpus/TARGET for the next run
#   scripts/fuzz.sh --smoke [SECONDS]  CI: default 20 s each on the seed corpus plus
#                                      random input, nothing kept
# Prints per target: executions, executions per second, coverage, crashes. Exits
# non-zero on any crash, leak, time-out or broken property (the input is left in
# build-fuzz/artifacts/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
seconds=${1:-$([ $smoke = 1 ] && echo 20 || echo 60)}
build=${TERVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(caixa aplipack leitor balanca pacotes sql parametros zpl cp1252 url opcua zpl_render)

"$root/scripts/install-deps.sh"
if ! dpkg-query -W -f='${Status}' clang libclang-rt-dev 2>/dev/null | grep -q "install ok installed.*install ok installed"; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "Instalando: clang libclang-rt-dev"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
fi

# Line tables are all a sanitizer report needs, and they keep the build short.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" \
  -DTERVO_FUZZ=ON -DTERVO_BUILD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz_targets -j"$(nproc)" >"$build/build.log" 2>&1 || {
  tail -40 "$build/build.log" >&2
  exit 1
}

# A small quarantine: with the default 256 MB every allocation lands on a fresh
# page, and the page faults cost several times the parsing (use after free is
# still caught within an input and well beyond).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=8" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Fontconfig's patterns that Qt's font database keeps for the process, filled as
# the label picture meets new characters, are not leaks of ours.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/artifacts" "$build/logs"
failed=0
printf '%-12s %12s %9s %6s %8s %8s\n' target executions exec/s cov features crashes
for t in "${targets[@]}"; do
  if [ $smoke = 1 ]; then
    corpus=$(mktemp -d)
  else
    corpus=$build/corpus/$t
    mkdir -p "$corpus"
  fi
  log=$build/logs/$t.log
  status=0
  "$build/fuzz/fuzz_$t" "$corpus" "$root/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    >"$log" 2>&1 || status=$?
  [ $smoke = 1 ] && rm -rf "$corpus"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  crashes=$(grep -c 'Test unit written to' "$log" || true)
  if [ "$status" != 0 ] && [ "$crashes" = 0 ]; then crashes=1; fi
  printf '%-12s %12s %9s %6s %8s %8s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
  if [ "$status" != 0 ] || [ "$crashes" != 0 ]; then
    failed=1
    echo "--- $t: $log" >&2
    grep -E 'ERROR|SUMMARY|property broken|Test unit written|runtime error' "$log" | head -20 >&2 || true
  fi
done
exit $failed
