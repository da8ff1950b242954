#!/usr/bin/env bash
# Installs the Debian packages the project needs. With --test it adds the
# peers the tests compare against. Does nothing when all are present.
# --list-test prints the test packages, one a line, and installs nothing
# (scripts/without_peers.py leaves their programs off PATH).
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build ccache pkg-config libgtest-dev
            qt6-base-dev qt6-qpa-plugins qt6-translations-l10n adwaita-icon-theme libmpg123-dev libmp3lame-dev libasound2-dev)
test_pkgs=(xorriso genisoimage p7zip-full libarchive-tools udftools libcdio-utils
           mtools dosfstools clang libclang-rt-14-dev dumpet nasm qemu-system-x86
           isolinux syslinux-common time util-linux strace
           ccd2iso mdf2iso nrg2iso iat bchunk
           cdrskin wodim growisofs cdrdao
           python3-pycdlib seabios syslinux syslinux-utils
           ffmpeg vcdimager dvdauthor lsdvd dvdbackup sox lame mpg123
           xvfb xauth xdotool openbox fonts-dejavu-core fonts-noto-core fonts-noto-cjk
           clang-format-14)

if [[ "${1:-}" == "--list-test" ]]; then
  printf '%s\n' "${test_pkgs[@]}"
  exit 0
fi

pkgs=("${build_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
  pkgs+=("${test_pkgs[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
