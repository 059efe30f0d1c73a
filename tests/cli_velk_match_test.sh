#!/bin/sh
# velk-match end to end: line splitting, options, output and exit statuses.
# usage: cli_velk_match_test.sh PATH/TO/velk-match
set -u
M="$1"
fails=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# check NAME EXPECTED_STATUS EXPECTED_STDOUT [EXPECTED_STDERR] -- runs "$@" after setting input
check() {
    name=$1 want_rc=$2 want_out=$3 want_err=$4
    got_out=$(cat "$tmp/out") got_err=$(cat "$tmp/err") got_rc=$(cat "$tmp/rc")
    if [ "$got_rc" != "$want_rc" ] || [ "$got_out" != "$want_out" ] || { [ -n "$want_err" ] && [ "$got_err" != "$want_err" ]; }; then
        printf 'FAIL %s\n  status %s (want %s)\n  stdout [%s]\n  want   [%s]\n  stderr [%s]\n' \
            "$name" "$got_rc" "$want_rc" "$got_out" "$want_out" "$got_err"
        fails=$((fails + 1))
    fi
}
run() { # input, then arguments
    input=$1; shift
    printf '%b' "$input" | "$M" "$@" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc"
}

Q='^[ 　]*[>|＞｜》〉≫].*$'
run '> abc\n　　＞引用\n |x\n≫\nabc > def\n\n   \n' "$Q"
check "default pattern" 0 "1 5
1 10
1 3
1 2
0 0
0 0
0 0" ""

run 'a\nb' 'b';            check "last line without LF" 0 "0 0
1 1" ""
run 'a\n' 'a';             check "final LF adds no line" 0 "1 1" ""
run '' 'a';                check "no input, no output" 0 "" ""
run '\n' '';               check "an empty line is an empty text" 0 "1 0" ""
run 'a\r\n' 'a$';          check "CR stays in its line" 0 "1 1" ""
run 'a\r\n' --lf 'a$';     check "--lf: CR is not the separator" 0 "0 0" ""
run 'ab\n' -- '-?b';       check "-- ends the options" 0 "2 1" ""
run 'ＡＢ\n' --fuzzy 'ab'; check "--fuzzy" 0 "1 4" ""
run '3e2061\r\n610062\n\n' --hex '5e3e7c62'
check "--hex, CR ignored, NUL ends a line" 0 "1 1
0 0
0 0" ""
run '6182\n' --hex '5c7838323030'; check "--hex: a lead byte alone at the end" 0 "2 1" ""
run '61\n' --hex '82';      check "--hex: pattern ends in a lead byte" 2 "" "不正な２バイト文字コードです。 (position 1)"

# A line is kept as the tally keeps a log line: its first 256 KiB of CP932 are searched; the rest
# is read and checked but not kept.
keep=262144
rep() { head -c "$2" /dev/zero | tr '\0' "$1"; }  # CHAR COUNT
{ rep x $((keep - 1)); printf 'y\n'; rep x $((keep - 1)); printf 'xy\n'; } >"$tmp/long"
"$M" 'y' <"$tmp/long" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc"
check "long lines: kept to 256 KiB" 0 "$keep 1
0 0" ""
a=$(yes 61 | head -n $keep | tr -d '\n')
printf '%s6162\r\n%s6x\n' "$a" "$a" >"$tmp/long"
"$M" --hex '62' <"$tmp/long" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc"
check "long hex lines: CR at the end ignored, a bad digit past the kept part found" 1 "0 0" \
    "velk-match: line 2 is not a hex string"
{ rep a $keep; printf '😀\n'; } >"$tmp/long"
"$M" 'a' <"$tmp/long" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc"
check "a character without a CP932 form past the kept part" 1 "" ""
grep -q '^velk-match: line 1: ' "$tmp/err" || { echo "FAIL no message for the character"; fails=$((fails + 1)); }

run 'x\n' '(ab';           check "malformed pattern" 2 "" "右(閉じ)括弧が必要です (position 4)"
run 'x\n' '[z-a]';         check "malformed class" 2 "" "不正なキャラクタ範囲です (position 5)"
# 4,000 ranges, each overlapping the next thousand or so: splitting them must not take long.
ranges=$(awk 'BEGIN { for (i = 0; i < 4000; i++) printf "\\x%04x-\\x%04x", 4096 + 7 * i, 12288 + 7 * i }')
run 'a\n' "[$ranges]";    check "overlapping ranges, too many pieces" 2 "" "正規表現が複雑すぎます (position 52003)"
run 'a\n亜\n' "[^$ranges]"; check "overlapping ranges negated" 0 "1 1
0 0" ""
run 'x\n';                 check "no pattern" 2 "" ""
run 'x\n' --bogus a;       check "unknown option" 2 "" ""
run 'x\n' a b;             check "two patterns" 2 "" ""
run 'zz\n' --hex 61;       check "bad hex line" 1 "" "velk-match: line 1 is not a hex string"
run 'x\n' --hex 6;         check "bad hex pattern" 2 "" ""
run 'x\n' '😀';            check "pattern without a CP932 form" 2 "" ""

# An argument's control bytes reach the terminal as `?` in the message.
run 'x\n' "--x$(printf '\033')[2J$(printf '\007')"
if [ "$(cat "$tmp/rc")" != 2 ] || [ "$(head -1 "$tmp/err")" != "velk-match: unknown option: --x?[2J?" ]; then
    echo "FAIL control bytes in a message: $(head -1 "$tmp/err" | od -c | head -2)"; fails=$((fails + 1))
fi

"$M" --help >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc"
if [ "$(cat "$tmp/rc")" != 0 ] || ! grep -q '^usage: velk-match' "$tmp/out"; then
    echo "FAIL --help"; fails=$((fails + 1))
fi

[ "$fails" -eq 0 ] && echo "all velk-match checks passed"
exit "$fails"
