#!/usr/bin/env bash
# The demo's reader-and-scale line (line 2) on simulated devices: two socat pty
# pairs linked into a port alias folder as COM2 (reader) and COM3 (scale), a
# scale that keeps sending 10.05 kg, and a reader that reads the next
# pre-label every few seconds. Run scripts/run-station.sh once first (it
# installs, builds and creates var/demo.db).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
var="$root/var"
db=${TERVO_DB:-sqlite:$var/demo.db}
portas=$(mktemp -d /tmp/tervo-portas.XXXXXX)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$portas"; }
trap cleanup EXIT
socat pty,raw,echo=0,link="$portas/COM2" pty,raw,echo=0,link="$portas/leitor-sim" & pids+=($!)
socat pty,raw,echo=0,link="$portas/COM3" pty,raw,echo=0,link="$portas/balanca-sim" & pids+=($!)
sleep 1
"$bin/tervo-sim-periferico" --serial "$portas/balanca-sim" --texto $'\x02S010050\x03' --intervalo 100 & pids+=($!)
codigos="$portas/codigos.txt"
for i in $(seq 0 199); do printf '000003003%010d' $((70001 + i)); printf 'R1012%%\n'; done > "$codigos"
( sleep 5; "$bin/tervo-sim-periferico" --serial "$portas/leitor-sim" --arquivo "$codigos" --fim $'\r' --intervalo 4000 ) &
pids+=($!)
run=("$bin/tervo-host" --db "$db" --station ESTACAO01 --line 2 --autostart "$@")
export TERVO_PASTA_PORTAS="$portas"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  xvfb-run -a "${run[@]}"
else
  "${run[@]}"
fi
