#!/usr/bin/env bash
# Installs the Debian packages Nconfig needs to build, run and test, if any is missing.
set -euo pipefail
# postgresql: the server the tests of the shared archive start privately (each
# test run makes its own cluster in a temporary folder). poppler-utils: the
# report tests read the PDFs back with its pdftotext.
pkgs=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql libgl-dev
      libbenchmark-dev xvfb xauth fonts-dejavu-core postgresql poppler-utils)
# Qt's own translations (message box buttons, file dialogs); the credential
# store for the remembered access code (QtKeychain, and libsecret, which it
# loads to reach the Secret Service); a private Secret Service for its tests.
pkgs+=(qt6-translations-l10n qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon)
# "package" adds what builds the Debian package (dpkg-shlibdeps) and checks its
# desktop entry and software-centre description.
[ "${1:-}" = "package" ] && pkgs+=(dpkg-dev file desktop-file-utils appstream)
# "fuzz" adds clang and its libFuzzer runtime.
[ "${1:-}" = "fuzz" ] && pkgs+=(clang libclang-rt-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
