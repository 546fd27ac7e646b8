#!/usr/bin/env bash
# Installs the Debian 12 packages the station needs to build, run and test.
# Safe to run again: it only calls apt when something is missing.
set -euo pipefail
packages=(cmake g++ make pkg-config fonts-dejavu-core qt6-base-dev qt6-serialport-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools libsqlite3-dev sqlite3 libpq-dev postgresql libcups2-dev cups cups-client
  googletest libgtest-dev libgmock-dev socat xvfb xauth poppler-utils dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
echo "Instalando: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The Debian package starts a cluster of its own; the station does not use it.
if command -v systemctl >/dev/null && systemctl is-active --quiet postgresql 2>/dev/null; then
  $sudo systemctl stop postgresql || true
fi
