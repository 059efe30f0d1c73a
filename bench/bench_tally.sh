#!/bin/sh
# velk-tally against the careful counting pass and the I/O ceiling, on a generated log.
#
# usage: bench/bench_tally.sh [BUILD_DIR] [MEGABYTES] [REPEATS]
#        (defaults: build, 120, 0)
#
# Builds velk-tally, velk-count-ref and velk-gen-log in BUILD_DIR, writes a realistic log of
# about MEGABYTES MB once into BUILD_DIR/bench-data (never into the tree) and, with the page
# cache warm, runs in turn, five times over: velk-count-ref (the careful counting pass: 1 MiB
# blocks, a table of byte classes, every line's characters by the tally's rules), velk-tally,
# velk-tally held to one core (taskset -c 0), wc -l and cat. Prints the median wall time of
# each, the ratios against the reference and against wc -l and cat, and peak memory
# (/usr/bin/time -v) and the CPU time (user and system) of the median run, with the goals:
# velk-tally at most 0.6 x the reference on two cores and 0.9 x on one, its CPU time at most
# 1.1 x the reference's, peak memory at most 64 MiB. The machine's core count and load average
# are printed, since others may be using the cores.
#
# The same log converted to UTF-8 and to EUC-JP (by iconv, kept beside it) is tallied in the same
# rounds, recognised as velk-tally recognises it; its report must be the CP932 log's, and its
# time is held against the CP932 run's: at most 1.2 x.
#
# With BASELINE=PATH in the environment, PATH (an earlier velk-tally) is timed too, on one core,
# and its report must be the same.
#
# The JSON export gathers each member's threads in the same pass (the report and the CSV do not
# show them and leave them out): velk-tally --format json is timed on one core as well, and with
# BASELINE the earlier one's JSON beside it, for the cost of the thread figures (goal: within
# 5 % of the earlier JSON's time).
#
# With REPEATS > 0 a second log, the first one REPEATS times over (31 times the 100 MB log: the
# 3.1 GB log), is written into ${TMPDIR:-/tmp} with its UTF-8 and EUC-JP forms (check the free
# space first: about 11 GB for that one), measured the same way, and deleted.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-120}
REPEATS=${3:-0}
RUNS=5
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target velk-tally velk-count-ref velk-gen-log >/dev/null
TALLY=$BUILD/cli/velk-tally
REF=$BUILD/bench/velk-count-ref
mkdir -p "$BUILD/bench-data"
# The big logs go in it too: a name guessed in a shared /tmp could be another user's link.
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# run NAME CMD...: one run; appends "MICROSECONDS KIB" to $TMP/NAME.runs, stdout to
# $TMP/NAME.out (cat's to /dev/null).
run() {
    name=$1
    shift
    out=$TMP/$name.out
    [ "$name" != cat ] || out=/dev/null
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$TMP/$name.time" "$@" >"$out"
    t1=$(date +%s%N)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$TMP/$name.time")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$TMP/$name.time")
    echo "$(((t1 - t0) / 1000)) $rss $cpu" >>"$TMP/$name.runs"
}

# median NAME: "SECONDS MAX_KIB CPU_SECONDS" over the runs (the CPU time of the median run).
median() {
    sort -n "$TMP/$1.runs" | awk '{ t[NR] = $1; c[NR] = $3; if ($2 > k) k = $2 }
        END { m = int((NR + 1) / 2); printf "%.4f %d %.2f\n", t[m] / 1e6, k, c[m] }'
}

measure() {
    log=$1
    size=$(stat -c %s "$log")
    rm -f "$TMP"/*.runs
    cat "$log" >/dev/null  # a warm page cache for all
    load0=$(cut -d' ' -f1-3 /proc/loadavg)
    i=0
    while [ $i -lt $RUNS ]; do
        run ref "$REF" "$log"
        run tally "$TALLY" --encoding sjis "$log"
        cp "$TMP/tally.out" "$TMP/tally2.report"
        run tally1 taskset -c 0 "$TALLY" --encoding sjis "$log"
        cmp -s "$TMP/tally1.out" "$TMP/tally2.report" || {
            echo "velk-tally's report differs on one core" >&2
            exit 1
        }
        for form in utf8 euc; do
            run "$form" "$TALLY" --encoding sjis "$log.$form"
            cmp -s "$TMP/$form.out" "$TMP/tally2.report" || {
                echo "the report of the log in $form differs" >&2
                exit 1
            }
        done
        run json1 taskset -c 0 "$TALLY" --format json "$log"
        if [ -n "${BASELINE:-}" ]; then
            run base taskset -c 0 "$BASELINE" --encoding sjis "$log"
            cmp -s "$TMP/base.out" "$TMP/tally2.report" || {
                echo "the baseline's report differs" >&2
                exit 1
            }
            run basejson1 taskset -c 0 "$BASELINE" --format json "$log"
        fi
        run wc wc -l "$log"
        run cat cat "$log"
        i=$((i + 1))
    done
    load1=$(cut -d' ' -f1-3 /proc/loadavg)
    read -r ref_s ref_k ref_c <<EOF
$(median ref)
EOF
    read -r tally_s tally_k tally_c <<EOF
$(median tally)
EOF
    read -r tally1_s tally1_k tally1_c <<EOF
$(median tally1)
EOF
    read -r wc_s wc_k wc_c <<EOF
$(median wc)
EOF
    read -r utf8_s utf8_k utf8_c <<EOF
$(median utf8)
EOF
    read -r euc_s euc_k euc_c <<EOF
$(median euc)
EOF
    read -r cat_s cat_k cat_c <<EOF
$(median cat)
EOF
    read -r json_s json_k json_c <<EOF
$(median json1)
EOF
    base_s=0 base_k=0 base_c=0 basejson_s=0 basejson_k=0 basejson_c=0
    if [ -n "${BASELINE:-}" ]; then
        read -r base_s base_k base_c <<EOF
$(median base)
EOF
        read -r basejson_s basejson_k basejson_c <<EOF
$(median basejson1)
EOF
    fi
    members=$(($(grep -c '' "$TMP/tally.out") - 10))
    awk -v size="$size" -v counted="$(cat "$TMP/ref.out")" -v members="$members" \
        -v cores="$(nproc)" -v load0="$load0" -v load1="$load1" -v runs="$RUNS" \
        -v rs="$ref_s" -v rk="$ref_k" -v ts="$tally_s" -v tk="$tally_k" \
        -v t1s="$tally1_s" -v t1k="$tally1_k" -v ws="$wc_s" -v wk="$wc_k" \
        -v cs="$cat_s" -v ck="$cat_k" -v rc="$ref_c" -v tc="$tally_c" -v t1c="$tally1_c" \
        -v wcc="$wc_c" -v cc="$cat_c" -v bs="$base_s" -v bk="$base_k" -v bc="$base_c" \
        -v us="$utf8_s" -v uk="$utf8_k" -v uc="$utf8_c" -v es="$euc_s" -v ek="$euc_k" \
        -v ec="$euc_c" -v js="$json_s" -v jk="$json_k" -v jc="$json_c" -v bjs="$basejson_s" \
        -v bjk="$basejson_k" -v bjc="$basejson_c" 'BEGIN {
        printf "log:        %.1f MB (%.0f bytes): %s, %d members ranked\n", size / 1e6, size, counted, members
        printf "machine:    %d cores; load average %s before, %s after\n", cores, load0, load1
        printf "medians of %d alternating runs, page cache warm:\n", runs
        row("velk-count-ref", rs, rk, rc)
        row("velk-tally", ts, tk, tc)
        row("velk-tally, 1 core", t1s, t1k, t1c)
        if (bs > 0) row("baseline, 1 core", bs, bk, bc)
        row("JSON, 1 core", js, jk, jc)
        if (bjs > 0) row("baseline JSON, 1 core", bjs, bjk, bjc)
        row("velk-tally, UTF-8", us, uk, uc)
        row("velk-tally, EUC-JP", es, ek, ec)
        row("wc -l", ws, wk, wcc)
        row("cat", cs, ck, cc)
        r = ts / rs
        printf "tally / reference:          %.2f  (goal <= 0.60)  %s\n", r, r <= 0.6 ? "ok" : "OVER"
        r1 = t1s / rs
        printf "tally on 1 core / reference: %.2f  (goal <= 0.90)  %s\n", r1, r1 <= 0.9 ? "ok" : "OVER"
        cr = tc / rc
        printf "tally CPU / reference CPU:  %.2f  (goal <= 1.10)  %s\n", cr, cr <= 1.1 ? "ok" : "OVER"
        if (bs > 0) printf "tally on 1 core / baseline:  %.2f  (goal <= 1.00)  %s\n", t1s / bs, t1s <= bs ? "ok" : "OVER"
        if (bjs > 0) printf "JSON / baseline JSON:        %.2f  (goal <= 1.05)  %s; peak %.1f / %.1f MiB\n", js / bjs, js <= 1.05 * bjs ? "ok" : "OVER", jk / 1024, bjk / 1024
        printf "tally / wc -l:              %.2f\n", ts / ws
        printf "tally / cat:                %.2f\n", ts / cs
        printf "UTF-8 / CP932:              %.2f  (goal <= 1.20)  %s\n", us / ts, us <= 1.2 * ts ? "ok" : "OVER"
        printf "EUC-JP / CP932:             %.2f  (goal <= 1.20)  %s\n", es / ts, es <= 1.2 * ts ? "ok" : "OVER"
        m = (tk > t1k ? tk : t1k) / 1024
        if (uk / 1024 > m) m = uk / 1024
        if (ek / 1024 > m) m = ek / 1024
        printf "tally peak memory:          %.1f MiB  (goal <= 64 MiB)  %s\n", m, m <= 64 ? "ok" : "OVER"
    }
    function row(name, s, k, c) {
        printf "  %-20s %8.3f s  %7.0f MB/s  cpu %6.2f s  peak %7.1f MiB\n", name, s, size / 1e6 / s, c, k / 1024
    }'
}

# forms LOG: the log in UTF-8 and EUC-JP beside it, as LOG.utf8 and LOG.euc.
forms() {
    [ -s "$1.utf8" ] || iconv -f CP932 -t UTF-8 "$1" >"$1.utf8"
    [ -s "$1.euc" ] || iconv -f CP932 -t EUC-JP-MS "$1" >"$1.euc"
}

LOG=$BUILD/bench-data/tally-$MB.log
[ -s "$LOG" ] || "$BUILD/bench/velk-gen-log" "$LOG" "$MB"
forms "$LOG"
measure "$LOG"

if [ "$REPEATS" -gt 0 ]; then
    BIGLOG=$TMP/x$REPEATS.log
    echo
    for form in "" .utf8 .euc; do
        i=0
        while [ $i -lt "$REPEATS" ]; do
            cat "$LOG$form"
            i=$((i + 1))
        done >"$BIGLOG$form"
    done
    measure "$BIGLOG"
fi
