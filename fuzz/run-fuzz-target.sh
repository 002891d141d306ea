#!/bin/sh
# run-fuzz-target.sh <fuzz program> <seed corpus folder> [seconds]
# One bounded run of a libFuzzer program (the CTest "<target>_run"): the seed corpus is copied
# into a temporary folder, which takes the inputs the run finds, so the seed folder (in the
# source tree) is only read. The run lasts [seconds], else $KAVREN_FUZZ_SECONDS, else 5. A crash,
# leak or timeout ends it early with the fuzzer's status; its input is kept in the current
# folder as <target>-crash-…, -leak-…, -timeout-… or -oom-….
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 <fuzz program> <seed corpus folder> [seconds]" >&2
    exit 2
fi
program=$1
seeds=$2
seconds=${3:-${KAVREN_FUZZ_SECONDS:-5}}
case $seconds in
'' | *[!0-9]*)
    echo "$0: seconds must be a whole number, not '$seconds'" >&2
    exit 2
    ;;
esac
if [ ! -x "$program" ]; then
    echo "$0: no fuzz program at $program" >&2
    exit 2
fi
if [ ! -d "$seeds" ]; then
    echo "$0: no seed corpus at $seeds" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kavren-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir "$work/corpus"
cp -R "$seeds/." "$work/corpus/"

name=$(basename "$program")
status=0
"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$(pwd)/$name-" "$work/corpus" "$seeds" || status=$?
echo "$name: $(find "$seeds" -type f | wc -l) seed inputs, $(find "$work/corpus" -type f | wc -l) after the run"
exit $status
