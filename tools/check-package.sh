#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root
# and checks it as an installer would: the file list, the dependencies, the
# desktop entry and software-centre description, and that the installed tools
# run and find their language file in /usr/share/nconfig.
#
#   tools/check-package.sh [BUILD]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bash tools/install-deps.sh package
rm -f "$build"/nconfig_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/nconfig_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

fail() { echo "check-package: $*" >&2; exit 1; }

expected="usr/bin/nconfig
usr/bin/nconfig-cli
usr/bin/nconfig-devsim
usr/share/applications/org.nconfig.Nconfig.desktop
usr/share/icons/hicolor/scalable/apps/org.nconfig.Nconfig.svg
usr/share/metainfo/org.nconfig.Nconfig.metainfo.xml
usr/share/nconfig/NLanguage.lng"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "unexpected file list:
$actual"

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libqt6serialport6 libqt6network6 libqt6printsupport6 qt6-qpa-plugins libqt6sql6-sqlite \
           libqt6sql6-psql fonts-dejavu-core qt6-translations-l10n libqt6keychain1 libsecret-1-0; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done

desktop-file-validate "$root/usr/share/applications/org.nconfig.Nconfig.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/org.nconfig.Nconfig.metainfo.xml" >/dev/null \
  || fail "the AppStream description does not validate"

# The installed command-line tool reads texts from the installed language file.
"$root/usr/bin/nconfig-cli" lang check "$root/usr/share/nconfig/NLanguage.lng" >/dev/null
out=$("$root/usr/bin/nconfig-cli" status --port demo 2>&1) || fail "installed nconfig-cli status failed: $out"
[[ "$out" != *"Language file not found"* ]] || fail "the installed tools do not find their language file"
[[ "$out" == *"model:"*"N20D"* ]] || fail "installed nconfig-cli status: $out"
# A read keeps its entry in the archive (Qt's SQLite driver is there at run time).
out=$("$root/usr/bin/nconfig-cli" read --port demo --code 1234 --archive "sqlite:$root/archive.sqlite" 2>&1 >/dev/null) \
  || fail "installed nconfig-cli read failed: $out"
out=$("$root/usr/bin/nconfig-cli" archive devices --archive "sqlite:$root/archive.sqlite" 2>&1) \
  || fail "installed nconfig-cli archive devices failed: $out"
[[ "$out" == *"N20D"* ]] || fail "the installed nconfig-cli kept no archive entry: $out"

# The installed tool reads the demo device and makes its commissioning report.
NCONFIG_SETTINGS_DIR="$root/settings" NCONFIG_ARCHIVE=off \
  "$root/usr/bin/nconfig-cli" read --port demo --code 1234 -o "$root/demo.nst" >/dev/null 2>&1 \
  || fail "installed nconfig-cli read failed"
out=$(NCONFIG_SETTINGS_DIR="$root/settings" "$root/usr/bin/nconfig-cli" report -i "$root/demo.nst" --model N20D \
  --lang en -o "$root/demo.pdf" 2>&1) || fail "installed nconfig-cli report failed: $out"
[ "$(head -c 5 "$root/demo.pdf")" = "%PDF-" ] || fail "installed nconfig-cli report wrote no PDF"

# The installed tool starts and keeps running until it is stopped.
set +e
QT_QPA_PLATFORM=offscreen NCONFIG_SETTINGS_DIR="$root/settings" timeout 5 "$root/usr/bin/nconfig"
status=$?
set -e
[ "$status" -eq 124 ] || fail "the installed nconfig ended by itself (status $status)"

echo "check-package: $(basename "$deb") ($(stat -c %s "$deb") bytes) installs $(echo "$expected" | wc -l) files; Depends: $depends"
