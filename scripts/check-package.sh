#!/usr/bin/env bash
# Checks a built package without installing it: its file list, its declared
# dependencies, and tervo-host --version, init-db and check run from a
# dpkg-deb -x extraction (no LD_LIBRARY_PATH: the plug-in is found through the
# run path), against simulated devices.
#   scripts/check-package.sh build/package/tervo-producao_1.0.0_amd64.deb
set -euo pipefail
deb=$(realpath "${1:?package file}")
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(tervo_producao VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
fail() { echo "check-package: $*" >&2; exit 1; }
[ "$(basename "$deb")" = "tervo-producao_${version}_amd64.deb" ] || fail "nome inesperado: $(basename "$deb")"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tervo-host ./usr/bin/tervo-sim-esteira ./usr/bin/tervo-sim-periferico \
         ./usr/lib/tervo-producao/libtervo_producao.so ./usr/share/applications/tervo-producao.desktop \
         ./usr/share/icons/hicolor/scalable/apps/tervo-producao.svg ./usr/share/man/man1/tervo-host.1.gz \
         ./usr/lib/systemd/system/tervo-painel.service ./etc/tervo/painel.conf ./etc/tervo/painel.pgpass; do
  grep -qx -- "$f" <<<"$files" || fail "falta $f no pacote"
done
dpkg-deb -c "$deb" | awk '$6 == "./etc/tervo/painel.pgpass" {print $1}' | grep -qx -- '-rw-------' \
  || fail "/etc/tervo/painel.pgpass deve ser só do root (0600)"
if grep -q '^./usr/lib/tervo-producao/libWTClient' <<<"$files"; then echo "cliente OPC incluído"; fi
if grep -E '\.(a|h)$|/include/' <<<"$files"; then fail "arquivos de desenvolvimento no pacote"; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libqt6core6 libqt6widgets6 libqt6network6 libqt6serialport6 libqt6printsupport6 qt6-qpa-plugins \
         libsqlite3-0 libpq5 libcups2 libzint2.11; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "dependência ausente: $d"
done
if grep -qE -- '-dev( |,|$)' <<<"$depends"; then fail "dependência de desenvolvimento: $depends"; fi

tmp=$(mktemp -d /tmp/tervo-pacote.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
dpkg-deb -x "$deb" "$tmp/raiz"
unset LD_LIBRARY_PATH
bin=$tmp/raiz/usr/bin
readelf -d "$bin/tervo-host" | grep -q 'RUNPATH.*\$ORIGIN/../lib/tervo-producao' || fail "tervo-host sem RUNPATH"
[ "$("$bin/tervo-host" --version)" = "tervo-host $version" ] || fail "versão: $("$bin/tervo-host" --version)"

db="sqlite:$tmp/demo.db"
"$bin/tervo-host" init-db --db "$db" --demo-data --label-folder "$tmp/etiquetas"
# The demo's devices: the conveyor port free, the reader and scale on pty pairs
# in a port alias folder, the scale simulator sending its weight.
mkdir -p "$tmp/portas"
socat pty,raw,echo=0,link="$tmp/portas/COM2" pty,raw,echo=0,link="$tmp/portas/leitor-sim" & pids+=($!)
socat pty,raw,echo=0,link="$tmp/portas/COM3" pty,raw,echo=0,link="$tmp/portas/balanca-sim" & pids+=($!)
for _ in $(seq 100); do [ -e "$tmp/portas/COM3" ] && [ -e "$tmp/portas/COM2" ] && break; sleep 0.05; done
"$bin/tervo-sim-periferico" --serial "$tmp/portas/balanca-sim" --texto $'\x02S010050\x03' --intervalo 100 \
  >/dev/null 2>&1 & pids+=($!)
port=5101
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$(( 20000 + RANDOM % 20000 )); done
"$bin/tervo-host" sql --db "$db" "update tervo_pcp.linha_producao set port_automatizacao = $port where id_linha_producao = 1" >/dev/null
# The demo's Asuan line needs its OPC simulator (node); the package is checked without it.
"$bin/tervo-host" sql --db "$db" "update tervo_pcp.linha_producao set ativa = 0 where id_linha_producao = 9" >/dev/null
TERVO_PASTA_PORTAS=$tmp/portas "$bin/tervo-host" check --db "$db" --station ESTACAO01 | tee "$tmp/check.txt" \
  || fail "check falhou"
grep -q "✓ plug-in carregado de $tmp/raiz/usr/lib/tervo-producao/libtervo_producao.so" "$tmp/check.txt" \
  || fail "o plug-in não veio da pasta privada do pacote"
echo "pacote ok: $(basename "$deb")"
