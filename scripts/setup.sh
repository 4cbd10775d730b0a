#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git gdb
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-svg-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qt6-pdf-dev
  qt6-multimedia-dev qt6-speech-dev qt6-tools-dev qt6-l10n-tools
  libqt6sql6-sqlite qt6-qpa-plugins libqt6opengl6-dev
  libsqlite3-dev sqlite3 libxml2-dev libxml2-utils libxslt1-dev zlib1g-dev libssl-dev libicu-dev
  libplist-dev libzip-dev libqpdf-dev libsecret-1-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libzxing-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji fonts-urw-base35 poppler-data aglfn
  fonts-lato fonts-open-sans fonts-roboto-slab
  clang libclang-rt-14-dev
  openssl curl python3 python3-cryptography-vectors
  qpdf poppler-utils bzip2-doc libtasn1-doc shared-mime-info qrencode
  texlive-lang-arabic texlive-latex-recommended-doc
  socat xsltproc docbook-xsl imagemagick xdg-utils desktop-file-utils
  live-manual-epub ubuntu-packaging-guide-epub
  gir1.2-poppler-0.18 python3-gi python3-pypdf
  sndfile-programs
  qt6-speech-flite-plugin
  dbus-daemon dbus-bin
  gnome-keyring libsecret-tools
  pulseaudio
  xvfb xauth xdotool libgl1-mesa-dri
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
