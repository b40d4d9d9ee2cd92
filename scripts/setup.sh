# Sourced by run.sh and test.sh: installs the Debian packages that are missing, then
# configures and builds into build/. Usage: setup_project <package list name>...
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${SERIPORT_BUILD_DIR:-$ROOT/build}

# What building and running need; what the tests need on top.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libfontconfig-dev
                libqt6serialport6 qt6-translations-l10n fonts-liberation fonts-dejavu-core python3)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool xclip
               libx11-dev x11-xkb-utils x11-utils socat imagemagick ser2net strace
               clang libclang-rt-14-dev dpkg-dev file desktop-file-utils lintian appstream
               man-db groff-base librsvg2-bin python3-gi gir1.2-atspi-2.0 at-spi2-core dbus-daemon)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_project() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@" >/dev/null
    cmake --build "$BUILD"
}
