#!/usr/bin/env bash
# The one list of Debian packages Demoplayer needs to build and test.
# Installs what is missing; says nothing when everything is there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth
  # video output of offline renders (used at run time when present; the tests exercise it)
  ffmpeg
  # data layer
  zlib1g-dev liblzma-dev
  # script host
  angelscript-dev
  # effects: HLSL to SPIR-V to GLSL
  glslang-dev spirv-tools libspirv-cross-c-shared-dev spirv-cross
  # window, GL context, setup dialog, pictures
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libimgui-dev libstb-dev libjpeg-dev libpng-dev
  # fonts and extruded text (Liberation: the metric-compatible stand-ins for Arial, Times and Courier)
  libfreetype-dev libfontconfig-dev libglu1-mesa-dev fonts-liberation
  # the .x reader's cross-check in benchmarks
  libassimp-dev
  # sound
  libopenmpt-dev libsndfile1-dev libmpg123-dev libvorbis-dev libkissfft-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
