#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project -DSERIPORT_TESTS=ON
cd "$BUILD"
ctest --output-on-failure --timeout 600 -j2
