#!/usr/bin/env bash
# Builds the Debian package from a build folder scripts/test.sh has made,
# validates its desktop entry, metainfo and file type, unpacks it into a
# scratch root (dpkg -x) and runs each installed program's --version there,
# without a display.
#
#   scripts/package-check.sh [BUILD_DIR]      # default: build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/zentdsp_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zentdsp_"$version"_*.deb)
echo "package: $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
share=$root/usr/share

desktop-file-validate "$share/applications/zentdsp.desktop"
appstreamcli validate --no-net "$share/metainfo/org.example.zentdsp.metainfo.xml"

# The set-up file type, found by its name and by its leading bytes alone.
XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime"
probe=$root/probe
mkdir -p "$probe"
cp examples/default.dsp "$probe/design.dsp"
cp examples/default.dsp "$probe/design-without-suffix"
for f in design.dsp design-without-suffix; do
  type=$(XDG_DATA_DIRS="$share:/usr/share" gio info -a standard::content-type "$probe/$f" |
         sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-zentdsp-setup ] || { echo "$f: $type, expected application/x-zentdsp-setup"; exit 1; }
done

for program in zentdsp zentdsp-cli zentdsp-ampsim; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/$program" --version)
  [ "$out" = "$program $version" ] || { echo "$program --version: \"$out\", expected \"$program $version\""; exit 1; }
  [ -s "$share/man/man1/$program.1.gz" ] || { echo "no manual page for $program"; exit 1; }
  echo "$out"
done
echo "package check passed"
