#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for SECONDS
# (default 30), seeded from fuzz/corpus/<Target>/. Fails if any target reports a crash, a
# leak, undefined behaviour, a timeout or a broken property; the input that did it is kept
# in build-fuzz/artifacts/.
#
#   bash scripts/fuzz.sh [SECONDS] [Target...]      e.g. bash scripts/fuzz.sh 3600 StrToInt
#
# The committed corpus is copied to a temporary directory for the run, so the repository
# stays as it is; fuzz/README.md says how to grow the corpus from a long run.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

SECONDS_EACH=${1:-30}
shift || true
FUZZ_BUILD=${SERIPORT_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
ARTIFACTS=$FUZZ_BUILD/artifacts

if [ $# -gt 0 ]; then
    TARGETS=("$@")
else
    TARGETS=()
    for src in "$ROOT"/fuzz/*Fuzz.cpp; do
        name=$(basename "$src" Fuzz.cpp)
        TARGETS+=("$name")
    done
fi

cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DSERIPORT_FUZZ=ON -DSERIPORT_TESTS=OFF >/dev/null
ninja -C "$FUZZ_BUILD" -j"${SERIPORT_JOBS:-2}" "${TARGETS[@]/%/Fuzz}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$ARTIFACTS"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
printf '%-12s %12s %8s %s\n' target executions exec/s corpus
for name in "${TARGETS[@]}"; do
    bin=$FUZZ_BUILD/fuzz/${name}Fuzz
    corpus=$WORK/corpus/$name
    log=$WORK/$name.log
    mkdir -p "$corpus"
    if [ -d "$ROOT/fuzz/corpus/$name" ]; then cp -r "$ROOT/fuzz/corpus/$name/." "$corpus/"; fi
    dict=()
    if [ -f "$ROOT/fuzz/$name.dict" ]; then dict=(-dict="$ROOT/fuzz/$name.dict"); fi

    rc=0
    "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name-" "${dict[@]}" \
        "$corpus" >"$log" 2>&1 || rc=$?

    # libFuzzer's closing lines: "#123456  DONE ..." and "stat::number_of_executed_units: N".
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\)[[:space:]]*DONE.*/\1/p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    files=$(find "$corpus" -type f | wc -l)
    printf '%-12s %12s %8s %s\n' "$name" "${runs:-?}" "${rate:-?}" "$files files"
    if [ "$rc" -ne 0 ]; then
        failed+=("$name")
        echo "---- $name failed (exit $rc); its report:" >&2
        # The report starts at the property's or the sanitizer's first line.
        first=$(grep -n -m1 -E 'property failed|runtime error|^==[0-9]+==|ERROR: libFuzzer' "$log" |
            cut -d: -f1)
        if [ -n "$first" ]; then sed -n "${first},\$p" "$log" | head -80 >&2; else tail -60 "$log" >&2; fi
        echo "---- the input is kept in $ARTIFACTS/ ($name-*)" >&2
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: no findings in ${#TARGETS[@]} targets, ${SECONDS_EACH} s each"
