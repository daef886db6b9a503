#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Sourced by scripts/run and scripts/test.
set -euo pipefail

TARV_PACKAGES=(g++ cmake make libgtest-dev qt6-base-dev libxcb1-dev libssl-dev zlib1g-dev
  fonts-ipafont-gothic xvfb xclip xdotool hershey-fonts-data clang-14 libclang-rt-14-dev openssl python3
  libstb-dev libjpeg62-turbo-dev nlohmann-json3-dev zip desktop-file-utils
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64)

tarv_install_deps() {
  local missing=()
  for p in "${TARV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
