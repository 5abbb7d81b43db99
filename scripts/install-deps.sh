#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Tintwell need.
# Skips what is present; refreshes the package lists only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ make cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format git
  # libraries
  libasio-dev libssl-dev nlohmann-json3-dev libpcre2-dev libicu-dev zlib1g-dev libsqlite3-dev
  libplist-dev libplist-utils
  # desktop: Qt 6 with SVG icons and charts, its platform plugins and a font, the keyring client
  # (libsecret is loaded at run time by QtKeychain)
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins fonts-dejavu-core
  qtkeychain-qt6-dev
  libsecret-1-0
  # test peer, tests and benchmarks
  libboost-dev libgtest-dev libgmock-dev libbenchmark-dev
  # what the tests run or rely on
  tzdata time locales openssl gzip zip p7zip-full libarchive-tools pigz jq
  # private desktop sessions for the tests of the keyring and notification adapters
  dbus-daemon dbus-x11 gnome-keyring dunst xvfb xauth sqlite3 systemd
)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: run as root or install sudo" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The number-formatting tests run under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${as_root[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
