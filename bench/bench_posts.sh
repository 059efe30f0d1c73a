#!/bin/sh
# velk-posts against velk-tally on the same log, in the same run.
#
# usage: bench/bench_posts.sh [BUILD_DIR] [MEGABYTES] [REPEATS] [ROUNDS]
#        (defaults: build, 100, 31, 3)
#
# Builds velk-posts, velk-tally and velk-gen-log in BUILD_DIR, writes a realistic log of about
# MEGABYTES MB once into BUILD_DIR/bench-data (as bench_tally.sh does), and a log of that log
# repeated REPEATS times into ${TMPDIR:-/tmp} (31 times 100 MB: 3.1 GB; check df -h /tmp first),
# deleted at the end. With the page cache warm, it runs ROUNDS times over, in turn:
#
# - velk-tally on the big log, the reference;
# - velk-posts --grep of a pattern with few hits (three words that rarely meet);
# - velk-posts --member of one member (a few hundred posts);
# - velk-posts listing every post as JSON to /dev/null (gigabytes of output): its memory.
#
# Prints the median wall time and peak memory (/usr/bin/time -v) of each, and the ratios of the
# two searches to velk-tally, with the goals: at most 1.2 x velk-tally's time, at most 64 MiB of
# memory for every run. The machine's core count and load average are printed too, since
# others may be using the cores. The exit status is 1 when a goal is missed.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-100}
REPEATS=${3:-31}
RUNS=${4:-3}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target velk-posts velk-tally velk-gen-log >/dev/null
POSTS=$BUILD/cli/velk-posts
TALLY=$BUILD/cli/velk-tally
mkdir -p "$BUILD/bench-data"
# In a folder of our own: a name guessed in a shared /tmp could be another user's link.
TMP=$(mktemp -d)
BIG=$TMP/big.log
trap 'rm -rf "$TMP"' EXIT

LOG=$BUILD/bench-data/tally-$MB.log
[ -s "$LOG" ] || "$BUILD/bench/velk-gen-log" "$LOG" "$MB"
i=0
while [ $i -lt "$REPEATS" ]; do
    cat "$LOG"
    i=$((i + 1))
done >"$BIG"

# Three words of the generator's that meet about once in 250,000 words; one member.
PATTERN='ダウンロードアップロード掲示板'
MEMBER=$("$TALLY" --format csv "$LOG" | sed -n '1001p' | cut -d, -f4)

# run NAME CMD...: one run; appends "MICROSECONDS KIB" to $TMP/NAME.runs, stdout to
# $TMP/NAME.out (/dev/null for the listing of every post).
run() {
    name=$1
    shift
    out=$TMP/$name.out
    [ "$name" != every ] || out=/dev/null
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$TMP/$name.time" "$@" >"$out" || [ $? -eq 1 ]
    t1=$(date +%s%N)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$TMP/$name.time")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$TMP/$name.time")
    echo "$(((t1 - t0) / 1000)) $rss $cpu" >>"$TMP/$name.runs"
}

# median NAME: "SECONDS MAX_KIB CPU_SECONDS" (the CPU time of the median run).
median() {
    sort -n "$TMP/$1.runs" | awk '{ t[NR] = $1; c[NR] = $3; if ($2 > k) k = $2 }
        END { m = int((NR + 1) / 2); printf "%.3f %d %.2f\n", t[m] / 1e6, k, c[m] }'
}

cat "$BIG" >/dev/null
load0=$(cut -d' ' -f1-3 /proc/loadavg)
i=0
while [ $i -lt "$RUNS" ]; do
    run tally "$TALLY" --encoding sjis "$BIG"
    run grep "$POSTS" --grep "$PATTERN" "$BIG"
    run member "$POSTS" --member "$MEMBER" "$BIG"
    run every "$POSTS" --format json "$BIG"
    i=$((i + 1))
done
load1=$(cut -d' ' -f1-3 /proc/loadavg)
read -r tally_s tally_k tally_c <<EOF
$(median tally)
EOF
read -r grep_s grep_k grep_c <<EOF
$(median grep)
EOF
read -r member_s member_k member_c <<EOF
$(median member)
EOF
read -r every_s every_k every_c <<EOF
$(median every)
EOF
awk -v size="$(stat -c %s "$BIG")" -v cores="$(nproc)" -v load0="$load0" -v load1="$load1" \
    -v runs="$RUNS" -v grephits="$(grep -c '^    ' "$TMP/grep.out" || true)" \
    -v memberposts="$(grep -vc '^    ' "$TMP/member.out" || true)" -v member="$MEMBER" \
    -v ts="$tally_s" -v tk="$tally_k" -v gs="$grep_s" -v gk="$grep_k" -v ms="$member_s" \
    -v mk="$member_k" -v es="$every_s" -v ek="$every_k" -v tc="$tally_c" -v gc="$grep_c" \
    -v mc="$member_c" -v ec="$every_c" 'BEGIN {
    printf "log:        %.1f MB, the %s MB log %s times over\n", size / 1e6, '"$MB"', '"$REPEATS"'
    printf "machine:    %d cores; load average %s before, %s after\n", cores, load0, load1
    printf "medians of %d alternating runs, page cache warm:\n", runs
    row("velk-tally", ts, tk, tc)
    row("posts --grep", gs, gk, gc)
    row("posts --member", ms, mk, mc)
    row("posts, every post", es, ek, ec)
    printf "--grep: %d matching lines; --member %s: %d posts\n", grephits, member, memberposts
    g = gs / ts; m = ms / ts
    printf "--grep / velk-tally:    %.2f  (goal <= 1.20)  %s\n", g, g <= 1.2 ? "ok" : "OVER"
    printf "--member / velk-tally:  %.2f  (goal <= 1.20)  %s\n", m, m <= 1.2 ? "ok" : "OVER"
    printf "CPU time, --grep / velk-tally: %.2f; --member / velk-tally: %.2f\n", gc / tc, mc / tc
    peak = gk > mk ? gk : mk
    if (ek > peak) peak = ek
    printf "peak memory of velk-posts: %.1f MiB  (goal <= 64 MiB)  %s\n", peak / 1024, peak <= 65536 ? "ok" : "OVER"
    exit (g <= 1.2 && m <= 1.2 && peak <= 65536) ? 0 : 1
    }
    function row(name, s, k, c) {
        printf "  %-20s %8.3f s  %7.0f MB/s  cpu %6.2f s  peak %7.1f MiB\n", name, s, size / 1e6 / s, c, k / 1024
    }'
