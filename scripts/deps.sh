#!/usr/bin/env bash
# Installs the Debian packages the build, the editor and the tests need; quiet and quick when
# everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qtbase5-dev qtscript5-dev qt5-image-formats-plugins qttools5-dev-tools
  libboost-dev liblcms2-dev libtiff-dev libpng-dev libjpeg62-turbo-dev
  googletest libbenchmark-dev
  libxcb1-dev
  xvfb xauth x11-utils imagemagick xdotool
  libsixel-examples
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
