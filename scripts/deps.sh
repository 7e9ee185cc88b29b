#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and CI need, when they are missing.
# Safe to run again: it only calls apt-get when something is absent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl1.2-dev libglew-dev libode-dev zlib1g-dev liblzma-dev libpng-dev libjpeg-dev libgif-dev
  libfltk1.3-dev libglu1-mesa-dev libgl1-mesa-dev libgl-dev libx11-dev
  libcurl4-openssl-dev libssl-dev openssl
  xvfb xauth libgl1-mesa-dri xdotool x11-utils imagemagick
  liblua5.4-dev
  libassimp-dev
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra xclip
  python3 python3-yaswfp
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
