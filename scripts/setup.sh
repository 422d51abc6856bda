#!/usr/bin/env bash
# Installs everything GrainLedger needs to build, test and run on Debian 12 (as root).
# Idempotent: packages already present are left alone; the page's npm packages come from its lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev clang-format lld
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libarchive-dev zlib1g-dev libzstd-dev libbz2-dev
  libvips-dev libvips-tools libraw-dev libraw-bin libtiff-dev libjpeg-dev uuid-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libcpp-httplib-dev libbrotli-dev libicu-dev
  libimage-exiftool-perl
  xvfb xauth dbus-x11 imagemagick x11-utils
  zip unzip bzip2 zstd python3 strace
  xdg-utils libglib2.0-bin tzdata
  chromium fonts-noto-color-emoji fonts-lato fonts-droid-fallback
)

# One query for all of them: a query a package costs seconds on every start.
declare -A installed=()
while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Status} ${Package}\n' \
  "${packages[@]}" 2>/dev/null | sed -n 's/^install ok installed //p')
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f frontend/package-lock.json ]; then
  if [ ! -d frontend/node_modules ] || [ frontend/package-lock.json -nt frontend/node_modules/.package-lock.json ]; then
    (cd frontend && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
