#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when something is missing,
# then the npm packages of the format step (tools/npm/, at the versions of its lock file) into
# build/npm/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config python3 clang-format
  googletest libgtest-dev libbenchmark-dev libpng-dev libgif-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
  wine wine64 wine32:i386 fonts-wine
  xvfb xcompmgr xdotool x11-utils x11-apps imagemagick gifsicle zip faketime
  tesseract-ocr tesseract-ocr-rus
  black shellcheck
)
# Node.js and npm for the workflow validator: Debian's, unless the machine has its own.
command -v npm >/dev/null || packages+=(npm)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Installed anew whenever the lock file changed; the copy of it in build/npm/ says which one the
# installed packages are.
if ! cmp -s tools/npm/package-lock.json build/npm/package-lock.json ||
  [ ! -x build/npm/node_modules/.bin/action-validator ]; then
  echo "installing the npm packages of tools/npm/ into build/npm/"
  rm -rf build/npm
  mkdir -p build/npm
  cp tools/npm/package.json tools/npm/package-lock.json build/npm/
  npm ci --prefix build/npm --no-audit --no-fund --loglevel=error
fi
