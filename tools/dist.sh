#!/usr/bin/env bash
# Builds the release executables of both word sizes, runs the release check of `make test` on
# them (PE headers, imports, manifest, version), and packs each with the README, its pictures
# and the licence into build/dist/emberwisp-VERSION-win32.zip / -win64.zip, VERSION being the
# ProductVersion of the version resource in the built file, and checks that each zip holds every
# picture the README shows.
set -euo pipefail
cd "$(dirname "$0")/.."

for bits in 32 64; do
  cmake --preset "win${bits}-release"
  cmake --build --preset "win${bits}-release"
done
exe32=build/win32-release/app/emberwisp.exe
exe64=build/win64-release/app/emberwisp.exe
python3 tests/release/test_hardening.py --readme README.md "$exe32" "$exe64"

version=$(python3 tools/pe_file.py version "$exe32")
version64=$(python3 tools/pe_file.py version "$exe64")
[ "$version" = "$version64" ] || { echo "dist: versions differ: $version, $version64" >&2; exit 1; }
[[ "$version" =~ ^[0-9A-Za-z.+-]+$ ]] || { echo "dist: unusable version '$version'" >&2; exit 1; }

# Every file gets the time of the last commit, so that the same sources give the same zip.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
rm -rf build/dist
mkdir -p build/dist
for word in win32 win64; do
  name=emberwisp-${version}-${word}
  staging=build/dist/$name
  mkdir -p "$staging/docs"
  cp "build/${word}-release/app/emberwisp.exe" README.md LICENSE "$staging/"
  # The README shows its pictures from there.
  cp docs/*.gif docs/*.png "$staging/docs/"
  touch -t "$stamp" "$staging" "$staging"/* "$staging"/docs/*
  (cd build/dist && TZ=UTC zip -q -X -r "$name.zip" "$name")
  rm -rf "$staging"
done
python3 tests/release/test_zips.py --readme README.md build/dist/*.zip
echo "SHA-256:"
(cd build/dist && sha256sum ./*.zip | sed 's|  \./|  build/dist/|')
