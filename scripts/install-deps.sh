#!/usr/bin/env bash
# Installs the Debian 12 packages the station needs to build, run and test
# (zbar-tools and dmtx-utils read the label pictures' barcodes back in the tests;
# chromium, without its recommends, opens the plant view's page in its test).
# Safe to run again: it only calls apt when something is missing. Also installs the
# npm packages of the Asuan PLC simulator (tools/simulador-asuan), pinned by its lock file.
set -euo pipefail
packages=(cmake g++ make pkg-config fonts-dejavu-core qt6-base-dev qt6-serialport-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools libsqlite3-dev sqlite3 libpq-dev postgresql libcups2-dev cups cups-client
  googletest libgtest-dev libgmock-dev socat xvfb xauth poppler-utils dpkg-dev file libzint-dev
  zbar-tools dmtx-utils chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The simulated Asuan PLC runs on node; any node that brings its npm will do.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  # The Debian package starts a cluster of its own; the station does not use it.
  if command -v systemctl >/dev/null && systemctl is-active --quiet postgresql 2>/dev/null; then
    $sudo systemctl stop postgresql || true
  fi
fi
# The simulator's packages, exactly as its package-lock.json pins them (again only when the lock changed).
sim="$(cd "$(dirname "$0")/.." && pwd)/tools/simulador-asuan"
if [ ! -f "$sim/node_modules/.package-lock.json" ] || [ "$sim/package-lock.json" -nt "$sim/node_modules/.package-lock.json" ]; then
  echo "Instalando o simulador Asuan (npm ci)"
  (cd "$sim" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
