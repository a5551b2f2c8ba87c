#!/usr/bin/env bash
# Builds the release executables of both word sizes, runs the release check of `make test` on
# them (PE headers, imports, manifest, version), and packs each with the users' README
# (docs/README.txt) and the licence, both as Windows text, into
# build/dist/emberwisp-VERSION-win32.zip / -win64.zip, VERSION being the ProductVersion of the
# version resource in the built file. One commit always gives the same two zips.
set -euo pipefail
cd "$(dirname "$0")/.."

for bits in 32 64; do
  cmake --preset "win${bits}-release" >/dev/null
  cmake --build --preset "win${bits}-release" >/dev/null
done
exe32=build/win32-release/app/emberwisp.exe
exe64=build/win64-release/app/emberwisp.exe
python3 tests/release/test_hardening.py --readme README.md "$exe32" "$exe64"

version=$(python3 tools/pe_file.py version "$exe32")
version64=$(python3 tools/pe_file.py version "$exe64")
[ "$version" = "$version64" ] || { echo "dist: versions differ: $version, $version64" >&2; exit 1; }
[[ "$version" =~ ^[0-9A-Za-z.+-]+$ ]] || { echo "dist: unusable version '$version'" >&2; exit 1; }

# Every entry gets the time of the last commit (or SOURCE_DATE_EPOCH), fixed modes and a fixed
# order, and zip -X leaves out the owner and the extra time fields.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
stamp=$(TZ=UTC date -d "@$epoch" +%Y%m%d%H%M.%S)
rm -rf build/dist
mkdir -p build/dist
for word in win32 win64; do
  name=emberwisp-${version}-${word}
  staging=build/dist/$name
  mkdir -p "$staging"
  cp "build/${word}-release/app/emberwisp.exe" "$staging/"
  # Notepad before Windows 10 shows a text with bare line feeds on one line.
  sed 's/\r$//; s/$/\r/' docs/README.txt >"$staging/README.txt"
  sed 's/\r$//; s/$/\r/' LICENSE >"$staging/LICENSE.txt"
  chmod 755 "$staging"
  chmod 644 "$staging"/*
  TZ=UTC touch -t "$stamp" "$staging"/* "$staging"
  (cd build/dist && TZ=UTC zip -q -X "$name.zip" "$name/" "$name/emberwisp.exe" \
    "$name/README.txt" "$name/LICENSE.txt")
  rm -rf "$staging"
done
python3 tests/release/test_zips.py --readme docs/README.txt --licence LICENSE --told README.md \
  --measured docs/HOW_IT_WORKS.md build/dist/*.zip
echo "SHA-256:"
(cd build/dist && sha256sum ./*.zip | sed 's|  \./|  build/dist/|')
