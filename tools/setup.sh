#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with.
# Idempotent: only calls apt-get when something is missing, and stays quiet otherwise.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libsqlite3-dev sqlite3 picojson-dev zlib1g-dev libminizip-dev
  libssl-dev libpng-dev libfreetype-dev fonts-ipafont-gothic
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  clang-14 libclang-rt-14-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  curl unzip lame
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
