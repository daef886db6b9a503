#!/usr/bin/env bash
# The Debian packages the project needs, in two lists, and their install
# (only those missing). Sourced by scripts/run, scripts/test and the other
# scripts. docs/testing.md's package table says what needs each.
set -euo pipefail

# Building and running the viewer and tarvlib (scripts/run).
TARV_RUN_PACKAGES=(g++ cmake make qt6-base-dev libxcb1-dev libssl-dev zlib1g-dev
  libjpeg62-turbo-dev libstb-dev nlohmann-json3-dev hershey-fonts-data fonts-ipafont-gothic)

# What the tests, fuzzing, the benchmarks and the Windows build add
# (scripts/test, scripts/fuzz, scripts/bench, scripts/build-windows).
TARV_TEST_PACKAGES=(libgtest-dev xvfb xclip xdotool clang-14 libclang-rt-14-dev openssl python3
  zip desktop-file-utils groff-base
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64)

# tarv_install_deps run: the first list; with no argument (or test): both.
tarv_install_deps() {
  local wanted=("${TARV_RUN_PACKAGES[@]}")
  [ "${1:-test}" = run ] || wanted+=("${TARV_TEST_PACKAGES[@]}")
  # One dpkg-query for all; a package it does not know is missing too.
  local -A installed=()
  local name status
  while read -r name status; do
    [ "$status" = installed ] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)
  local missing=() p
  for p in "${wanted[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
