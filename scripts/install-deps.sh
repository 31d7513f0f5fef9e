#!/usr/bin/env bash
# Installs the Debian packages Mixora needs to build, run and test, when they are missing.
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev libqt6serialport6 libsqlite3-dev
          sqlite3 xvfb xauth libgl-dev libxkbcommon-dev fonts-dejavu-core qt6-translations-l10n dpkg-dev
          desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing packages: ${missing[*]}…" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
