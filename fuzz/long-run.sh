#!/bin/sh
# long-run.sh <build folder> [minutes per target]
# Runs every fuzz program of a KAVREN_FUZZ build (<build folder>/fuzz/fuzz_*) one after another,
# each for the given minutes (10 when not given), on a copy of its seed corpus (fuzz/corpus/
# <target>, only read). Prints per target how many inputs it executed, the corpus before and
# after (inputs and bytes), and the input of any crash, leak or timeout. The grown corpora, the
# logs and those inputs stay in a folder whose name it prints; a new input worth keeping goes
# into the seeds with `<program> -merge=1 fuzz/corpus/<target> <that folder>/<target>/corpus`.
# Exit status: 1 when any target failed, else 0.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 <build folder> [minutes per target]" >&2
    exit 2
fi
build=$1
minutes=${2:-10}
case $minutes in
'' | *[!0-9]* | 0)
    echo "$0: minutes must be a whole number above 0, not '$minutes'" >&2
    exit 2
    ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
targets=$(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [ -z "$targets" ]; then
    echo "$0: no fuzz programs in $build/fuzz (configure with -DKAVREN_FUZZ=ON and build them)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kavren-long-fuzz.XXXXXX")
echo "Every target for $minutes min; corpora, logs and findings in $work"

# "<inputs> files, <bytes> bytes" of a folder.
describe() {
    printf '%s files, %s bytes' "$(find "$1" -type f | wc -l)" "$(find "$1" -type f -exec cat {} + | wc -c)"
}

failed=0
summary=""
for program in $targets; do
    name=$(basename "$program")
    seeds=$here/corpus/$name
    out=$work/$name
    mkdir -p "$out/corpus"
    if [ -d "$seeds" ]; then
        cp -R "$seeds/." "$out/corpus/"
    else
        echo "$name: no seed corpus at $seeds, starting empty" >&2
    fi
    before=$(describe "$out/corpus")
    echo "== $name ($before)"
    status=0
    "$program" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" >"$out/log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
    after=$(describe "$out/corpus")
    findings=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' -o -name 'slow-unit-*' \) | sort)
    line="$name: ${executions:-?} executions; corpus $before -> $after; status $status"
    if [ -n "$findings" ]; then
        line="$line; findings: $(echo "$findings" | tr '\n' ' ')"
    fi
    if [ "$status" -ne 0 ]; then
        failed=1
        line="$line (log: $out/log)"
    fi
    echo "$line"
    summary="$summary$line
"
done

echo
echo "Summary ($minutes min per target):"
printf '%s' "$summary"
exit $failed
