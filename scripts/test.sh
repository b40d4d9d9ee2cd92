#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: the suite itself, the
# same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh),
# and a short run of every fuzz target (scripts/fuzz.sh, SERIPORT_FUZZ_SECONDS each, 30 by
# default). Stops at the first stage that fails.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project -DSERIPORT_TESTS=ON
(cd "$BUILD" && ctest --output-on-failure --timeout 600 -j2)
bash "$ROOT/scripts/sanitize.sh"
bash "$ROOT/scripts/fuzz.sh" "${SERIPORT_FUZZ_SECONDS:-30}"
