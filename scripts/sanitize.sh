#!/usr/bin/env bash
# Builds the whole program and its tests under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs every test with leak detection. Fails if a test fails or if any
# process reports anything: every report is also written to a file, so one from a child
# process (the end-to-end tests start the program) counts even when its test passes.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

ASAN_BUILD=${SERIPORT_ASAN_BUILD_DIR:-$ROOT/build-asan}
cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DSERIPORT_SANITIZE=address,undefined \
    -DSERIPORT_TESTS=ON >/dev/null
cmake --build "$ASAN_BUILD" --parallel "${SERIPORT_JOBS:-2}"

REPORTS=$(mktemp -d)
trap 'rm -rf "$REPORTS"' EXIT
# No strict_string_checks: with it, ASan's strndup reads its whole length bound, and Debian
# 12's libxkbcommon-x11 (which Qt's xcb plugin calls at start-up) passes a bound beyond the
# end of an X reply whose string does end within it.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:log_path=$REPORTS/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$REPORTS/ubsan
# Only leaks whose every frame is inside a system library are suppressed there.
export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0

rc=0
(cd "$ASAN_BUILD" && ctest --output-on-failure --timeout 600 -j"${SERIPORT_JOBS:-2}") || rc=$?

shopt -s nullglob
reports=("$REPORTS"/*)
if [ ${#reports[@]} -gt 0 ]; then
    for r in "${reports[@]}"; do
        echo "==== $(basename "$r")" >&2
        cat "$r" >&2
    done
    echo "sanitize: ${#reports[@]} sanitizer report(s)" >&2
    exit 1
fi
if [ "$rc" -ne 0 ]; then
    echo "sanitize: tests failed" >&2
    exit "$rc"
fi
echo "sanitize: all tests passed, no sanitizer reports"
