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
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem tela gráfica: abrindo a estação sob xvfb-run (para ver a janela, rode numa sessão gráfica)."
  exec xvfb-run -a "$bin/tervo-host" --db "$db" --station ESTACAO01 "$@"
fi
exec "$bin/tervo-host" --db "$db" --station ESTACAO01 "$@"
