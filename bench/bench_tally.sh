#!/bin/sh
# velk-tally against the limit of a counting pass, on one generated log of about 200 MB.
#
# usage: bench/bench_tally.sh [BUILD_DIR] [MEGABYTES]    (defaults: build, 200)
#
# Builds velk-tally, velk-count-pass and velk-gen-log in BUILD_DIR (Release flags are the
# project's RelWithDebInfo), writes the log once into BUILD_DIR/bench-data (never into the
# tree), then runs each program three times on it and keeps the best wall time. Prints both
# times, their ratio and velk-tally's peak memory from /usr/bin/time -v, with the goals:
# ratio at most 1.5 (aim 1.0), peak memory at most the file's size plus 64 MiB.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-200}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target velk-tally velk-count-pass velk-gen-log >/dev/null
mkdir -p "$BUILD/bench-data"
LOG="$BUILD/bench-data/tally-$MB.log"
[ -s "$LOG" ] || "$BUILD/bench/velk-gen-log" "$LOG" "$MB"
SIZE=$(stat -c %s "$LOG")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# best_of3 NAME CMD...: runs CMD three times, leaves the best wall seconds and its peak KiB in
# $TMP/NAME.best as "SECONDS KIB".
best_of3() {
    name=$1
    shift
    : >"$TMP/$name.runs"
    for _ in 1 2 3; do
        /usr/bin/time -v "$@" >"$TMP/$name.out" 2>"$TMP/$name.time"
        wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$TMP/$name.time" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
        rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$TMP/$name.time")
        echo "$wall $rss" >>"$TMP/$name.runs"
    done
    sort -n "$TMP/$name.runs" | head -1 >"$TMP/$name.best"
}

cat "$LOG" >/dev/null  # both start from a warm page cache
best_of3 count "$BUILD/bench/velk-count-pass" "$LOG"
best_of3 tally "$BUILD/cli/velk-tally" -o "$TMP/report.txt" "$LOG"

read -r count_s count_kib <"$TMP/count.best"
read -r tally_s tally_kib <"$TMP/tally.best"
members=$(($(wc -l <"$TMP/tally.out") - 10))
awk -v size="$SIZE" -v cs="$count_s" -v ts="$tally_s" -v tk="$tally_kib" -v ck="$count_kib" \
    -v members="$members" -v counted="$(cat "$TMP/count.out")" 'BEGIN {
    mib = 1048576
    printf "log:               %.1f MB (%d bytes), %s, %d members ranked\n", size / 1e6, size, counted, members
    printf "counting pass:     %.2f s   (peak %.1f MiB)\n", cs, ck / 1024
    printf "velk-tally:        %.2f s   (peak %.1f MiB)\n", ts, tk / 1024
    ratio = cs > 0 ? ts / cs : 0
    printf "ratio tally/count: %.2f     (goal <= 1.50, aim 1.00)  %s\n", ratio, ratio <= 1.5 ? "ok" : "OVER"
    extra = tk * 1024 - size
    printf "memory over file:  %.1f MiB  (goal <= 64 MiB)        %s\n", extra / mib, extra <= 64 * mib ? "ok" : "OVER"
}'
