#!/usr/bin/env bash
# Builds the benchmarks into build/ (optimised, with debug symbols for profilers) and runs
# them one after another; each prints its figures next to its targets. Exits non-zero
# when a target was missed. Not part of the tests: run it on a machine that is otherwise
# quiet.
#
#   bash scripts/bench.sh                  # benchmarks 1-8 (about 10 minutes)
#   bash scripts/bench.sh flood rate       # some of them
#   bash scripts/bench.sh soak             # the one-hour soak (not in the default set)
#   SERIPORT_BENCH_WRAP="perf record -g -o /tmp/host.data --" bash scripts/bench.sh flood
#   SERIPORT_BENCH_ACCESSIBLE=1 bash scripts/bench.sh flood rate   # as under a screen reader
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# dbus-daemon: the start-up benchmark runs both programs on a session bus of its own.
install_missing "${BUILD_PACKAGES[@]}" googletest libgtest-dev libbenchmark-dev libx11-dev \
    xvfb strace dbus-daemon
if [ "${SERIPORT_BENCH_ACCESSIBLE:-}" = 1 ]; then
    install_missing python3-gi gir1.2-atspi-2.0 at-spi2-core
fi

build_project -DSERIPORT_BENCH=ON

if [ $# -gt 0 ]; then NAMES=("$@"); else NAMES=(flood rate idle log startup hot paint); fi

failed=()
for name in "${NAMES[@]}"; do
    echo "==== $name"
    "$BUILD/bench/seriport_bench_$name" || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench: targets missed in ${failed[*]}" >&2
    exit 1
fi
echo "bench: every target met"
