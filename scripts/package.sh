#!/usr/bin/env bash
# Builds the Debian package tervo-producao_<version>_amd64.deb into build/package/
# (or $TERVO_BUILD_DIR/package/), reusing the build tree as it is configured.
# Prints the package's path on its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TERVO_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
TERVO_BUILD_DIR=$build "$root/scripts/build.sh" "$@"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/package/tervo-producao_*_amd64.deb
