#!/usr/bin/env bash
# Builds the programs and makes the Debian package of their installation with CPack:
#   scripts/package.sh            -> build/packages/mixora_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target mixora mixora-cli qzr-sim
(cd build && cpack -G DEB -B "$PWD/packages")
ls build/packages/*.deb
