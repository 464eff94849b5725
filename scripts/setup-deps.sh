#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with. Safe to run again.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins libqscintilla2-qt6-dev libgif-dev libxcb1-dev
      fonts-liberation ngspice clang lld libclang-rt-14-dev imagemagick poppler-utils
      libwmf-bin gsfonts libreoffice-draw-nogui libreoffice-writer-nogui graphicsmagick xvfb python3-numpy xclip vim)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
