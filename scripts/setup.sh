#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Idempotent:
# does nothing when all are present. Needs root (or sudo).
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git mold
  libsqlite3-dev zlib1g-dev libminizip-dev liblua5.1-0-dev libyajl-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libglib2.0-dev libharfbuzz-dev libfreetype-dev libcairo2-dev libpixman-1-dev libfontconfig-dev
  libexpat1-dev libpng-dev libjpeg-dev fonts-wqy-microhei
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  curl unicode-data
  libwebkit2gtk-4.1-dev xvfb xauth xdotool x11-apps x11-utils python3
)
# Further packages a caller needs (the benchmarks: nginx, and Pango for the text benchmark's
# reference).
PACKAGES+=("$@")
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
