#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing,
# and any further packages named on the command line (scripts/profile.sh asks
# for linux-perf).
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libasio-dev libgtest-dev libgmock-dev libbenchmark-dev
          binutils libcli11-dev pkg-config dpkg-dev file libnats-dev nats-server nlohmann-json3-dev
          pybind11-dev python3-dev python3-pytest libcrypt-dev whois libtomlplusplus-dev prometheus-cpp-dev prometheus lintian systemd
          openssl rapidjson-dev libfmt-dev "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
