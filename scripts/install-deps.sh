#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# only those that are missing.
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev qt6-5compat-dev
  libsqlite3-dev sqlite3 libsodium-dev
  postgresql libqt6sql6-psql libpq-dev
  fonts-noto-cjk fonts-arphic-uming fonts-dejavu-core poppler-utils
  qt6-translations-l10n
  dpkg-dev file desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
