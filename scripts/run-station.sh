#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo database (once) and opens
# the station on it. Extra arguments go to tervo-host (for example --modeless).
#   TERVO_DB=postgresql://... scripts/run-station.sh   uses that database instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTERVO_BUILD_TESTS=OFF
bin="$root/build/bin"
var="$root/var"
mkdir -p "$var"
db=${TERVO_DB:-sqlite:$var/demo.db}
if [ "${db#sqlite:}" != "$db" ] && [ ! -f "${db#sqlite:}" ]; then
  "$bin/tervo-host" init-db --db "$db" --demo-data --label-folder "$var/etiquetas"
elif [ "${db#sqlite:}" = "$db" ]; then
  "$bin/tervo-host" init-db --db "$db"
fi
# The demo Torfresma line (line 1) starts by itself, and a simulated controller
# feeds it good and bad boxes: watch the monitor fill and the labels land in
# var/etiquetas. TERVO_DEMO_BOXES=0 opens the station without the simulator;
# TERVO_DEMO_LINHA=9 runs the Asuan line on the simulated OPC UA PLC instead.
boxes=${TERVO_DEMO_BOXES:-300}
line=${TERVO_DEMO_LINHA:-1}
sim_pid=""
if [ "$line" = 9 ] && [ "$boxes" -gt 0 ]; then
  # The Asuan line (line 9): the simulated PLC serves its tags over OPC UA.
  node "$root/tools/simulador-asuan/simulador.js" --porta 4841 --primeira "$(( 80001 + RANDOM % 100 ))" \
    --quantidade "$boxes" > "$var/simulador-asuan.log" 2>&1 &
  sim_pid=$!
  # node takes a few seconds to listen; a station started before that finds its
  # OPC server refusing the connection and ends its run.
  for _ in $(seq 1 300); do
    grep -q '^ouvindo em' "$var/simulador-asuan.log" 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$var/simulador-asuan.log" >&2; echo "O simulador do CLP Asuan terminou." >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^ouvindo em' "$var/simulador-asuan.log" || { echo "O simulador do CLP Asuan não abriu a porta 4841 em 30 s." >&2; exit 1; }
  echo "Simulador do CLP Asuan: caixas em $var/simulador-asuan.log"
elif [ "$boxes" -gt 0 ]; then
  "$bin/tervo-sim-esteira" --protocolo torfresma --port 5101 --count "$boxes" --rate 2 --first "$(( 56789 + RANDOM % 100 ))" \
    > "$var/simulador-torfresma.log" 2>&1 &
  sim_pid=$!
  echo "Simulador da esteira Torfresma: respostas em $var/simulador-torfresma.log"
fi
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
run=("$bin/tervo-host" --db "$db" --station ESTACAO01 --line "$line" --autostart "$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem tela gráfica: abrindo a estação sob xvfb-run (para ver a janela, rode numa sessão gráfica)."
  xvfb-run -a "${run[@]}"
else
  "${run[@]}"
fi
