#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Velquint need.
# Only what is missing is installed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config ccache
  libssl-dev openssl ca-certificates
  libcurl4-openssl-dev nlohmann-json3-dev libsecret-1-dev gnome-keyring dbus-daemon
  qt6-base-dev libgl-dev fonts-dejavu-core xvfb x11-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-aiosmtpd
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis wine wine64
  fonts-wine xdotool x11-apps netpbm iproute2
  librsvg2-bin dpkg-dev lintian desktop-file-utils appstream man-db groff-base
)
if [ "${VQ_WITH_BENCH_TOOLS:-0}" = 1 ]; then
  packages+=(curl swaks libnet-ssleay-perl msmtp s-nail time coreutils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
