#!/bin/sh
# velk-tally --words against MeCab itself, on a generated log.
#
# usage: bench/bench_words.sh [BUILD_DIR] [MEGABYTES] [ROUNDS]
#        (defaults: build, 100, 3)
#
# Builds velk-tally and velk-gen-log in BUILD_DIR, writes a realistic log of about MEGABYTES MB
# once into BUILD_DIR/bench-data (as bench_tally.sh does) and its own text converted to UTF-8
# beside it (bench/own_text.py: the titles and the body lines that are not quoted). Then, with
# the page cache warm, ROUNDS times over: the reference, mecab -Owakati on one core over that
# own text; velk-tally --words --format json over the log as it runs (both cores); and
# velk-tally --format json without --words, for what the word count adds. Prints the median
# wall time, CPU time and peak memory (/usr/bin/time -v) of each, and the ratios, against the
# goals: velk-tally --words at most 0.65 x the reference, and at most 256 MiB. The exit status
# is 1 when a goal is missed. The core count and load average are printed, since the timings
# mean little on a machine others are busy on.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-100}
ROUNDS=${3:-3}
command -v mecab >/dev/null || { echo "mecab not found (scripts/install-deps)" >&2; exit 2; }
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target velk-tally velk-gen-log >/dev/null
TALLY=$BUILD/cli/velk-tally
mkdir -p "$BUILD/bench-data"
LOG=$BUILD/bench-data/tally-$MB.log
TEXT=$BUILD/bench-data/tally-$MB.own.txt
[ -s "$LOG" ] || "$BUILD/bench/velk-gen-log" "$LOG" "$MB"
[ -s "$TEXT" ] && [ "$TEXT" -nt "$LOG" ] || python3 bench/own_text.py "$LOG" "$TEXT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# run NAME CMD...: one run, output to /dev/null; appends "MICROSECONDS KIB CPU_SECONDS".
run() {
    name=$1
    shift
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$TMP/$name.time" "$@" >/dev/null
    t1=$(date +%s%N)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$TMP/$name.time")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$TMP/$name.time")
    echo "$(((t1 - t0) / 1000)) $rss $cpu" >>"$TMP/$name.runs"
}

# median NAME: "SECONDS MAX_KIB CPU_SECONDS" over the runs (the CPU time of the median run).
median() {
    sort -n "$TMP/$1.runs" | awk '{ t[NR] = $1; c[NR] = $3; if ($2 > k) k = $2 }
        END { m = int((NR + 1) / 2); printf "%.3f %d %.2f\n", t[m] / 1e6, k, c[m] }'
}

echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "log: $LOG ($(stat -c %s "$LOG") bytes); own text: $(stat -c %s "$TEXT") bytes of UTF-8"
echo "dictionary: $(dirname "$(mecab -D | sed -n 's/^filename:[[:space:]]*//p')")"
cat "$LOG" "$TEXT" >/dev/null
i=0
while [ "$i" -lt "$ROUNDS" ]; do
    run mecab taskset -c 0 mecab -Owakati "$TEXT"
    run words "$TALLY" --words --format json "$LOG"
    run plain "$TALLY" --format json "$LOG"
    i=$((i + 1))
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

set -- $(median mecab)
mt=$1 mk=$2 mc=$3
set -- $(median words)
wt=$1 wk=$2 wc=$3
set -- $(median plain)
pt=$1 pk=$2 pc=$3
printf '%-36s %9s %9s %10s\n' "median of $ROUNDS" "wall s" "cpu s" "peak MiB"
printf '%-36s %9s %9s %10d\n' "mecab -Owakati (one core)" "$mt" "$mc" $((mk / 1024))
printf '%-36s %9s %9s %10d\n' "velk-tally --words --format json" "$wt" "$wc" $((wk / 1024))
printf '%-36s %9s %9s %10d\n' "velk-tally --format json" "$pt" "$pc" $((pk / 1024))
status=0
awk -v w="$wt" -v m="$mt" -v p="$pt" -v k="$wk" 'BEGIN {
    r = w / m
    printf "velk-tally --words / mecab: %.3f x (goal <= 0.65)\n", r
    printf "velk-tally --words / the tally alone: %.2f x\n", w / p
    printf "velk-tally --words peak memory: %d MiB (goal <= 256)\n", k / 1024
    exit !(r <= 0.65 && k <= 256 * 1024)
}' || status=1
[ "$status" -eq 0 ] && echo "goals met" || echo "a goal missed"
exit "$status"
