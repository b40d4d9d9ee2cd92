#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and starts the program.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${BUILD_PACKAGES[@]}"
build_project -DSERIPORT_TESTS=OFF
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
seriport is built (build/src/app/seriport), but there is no display to show its window on.
Run this command from a desktop session, or over ssh with X forwarding (ssh -X), or
on a virtual display:  sudo apt-get install xvfb && xvfb-run -s "-screen 0 1024x768x24" bash scripts/run.sh
MSG
    exit 1
fi
exec "$BUILD/src/app/seriport"
