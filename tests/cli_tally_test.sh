#!/bin/sh
# velk-tally end to end, with the real pattern engine and the default quote pattern: reports
# compared byte for byte with ones worked out by hand from the report rules, both stdout
# encodings, the saved file, and every failure's message, exit status and empty stdout.
# usage: cli_tally_test.sh VELK_TALLY DATA_DIR
set -u
TALLY=$1
DATA=$2
LOG=$DATA/quotes.log
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
passed=0
failed=0

ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }

# check NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE EXPECTED_STDERR_TEXT ARGS...
check() {
    name=$1 want_status=$2 want_out=$3 want_err=$4
    shift 4
    "$TALLY" "$@" >"$TMP/out" 2>"$TMP/err"
    status=$?
    [ "$status" = "$want_status" ] || { fail "$name: exit status $status, wanted $want_status"; return; }
    if [ -n "$want_out" ]; then
        cmp -s "$TMP/out" "$want_out" || { fail "$name: stdout differs"; diff "$TMP/out" "$want_out" | head -20; return; }
    elif [ -s "$TMP/out" ]; then
        fail "$name: stdout not empty"; return
    fi
    if [ -n "$want_err" ]; then
        printf '%s\n' "$want_err" | cmp -s "$TMP/err" - || { fail "$name: stderr is '$(cat "$TMP/err")'"; return; }
    fi
    ok
}

# Expected CP932 forms of the UTF-8 report.
iconv -f UTF-8 -t CP932 "$DATA/quotes_bychars.txt" | sed 's/$/\r/' >"$TMP/bychars.sjis"
cp "$TMP/bychars.sjis" "$TMP/bychars.saved"
printf '\r\n' >>"$TMP/bychars.saved"

check "by chars" 0 "$DATA/quotes_bychars.txt" "" "$LOG"
check "by posts, a date period in 2000" 0 "$DATA/quotes_byposts_2000.txt" "" \
    --by posts --dates 2000/01/01..2000/01/01 "$LOG"
check "by posts, --name=value forms" 0 "$DATA/quotes_byposts_2000.txt" "" \
    --by=posts --dates=2000/01/01..2000/01/01 "$LOG"
check "sjis on stdout" 0 "$TMP/bychars.sjis" "" --encoding sjis "$LOG"
check "saved file" 0 "$DATA/quotes_bychars.txt" "" -o "$TMP/saved.txt" "$LOG"
if cmp -s "$TMP/saved.txt" "$TMP/bychars.saved"; then ok; else fail "saved file differs"; fi

# The 1999 post lies before a 2000 period: the two-digit year 99 is 1999.
"$TALLY" --dates 1999/12/31..1999/12/31 "$LOG" >"$TMP/out"
if grep -q 'AAA00001' "$TMP/out" && ! grep -q 'BBB00002' "$TMP/out"; then ok; else fail "1999 period"; fi

# Another quote pattern: only "x > y" is quoted now (3 of 37 characters).
"$TALLY" --quote '^x' "$LOG" >"$TMP/out"
if grep -q '^   1 AAA00001 .* 8\.11%$' "$TMP/out"; then ok; else fail "--quote"; fi

# Standard input as a log: redirected, piped, and between files (read where it stands).
check "stdin redirected" 0 "$DATA/quotes_bychars.txt" "" - <"$LOG"
cat "$LOG" | "$TALLY" - >"$TMP/out" 2>"$TMP/err"
if [ $? = 0 ] && cmp -s "$TMP/out" "$DATA/quotes_bychars.txt"; then ok; else fail "stdin piped"; fi
"$TALLY" "$LOG" "$LOG" >"$TMP/twice" 2>&1
check "stdin between files" 0 "$TMP/twice" "" "$LOG" - <"$LOG"
"$TALLY" - </dev/null >"$TMP/out" && grep -q '^合計      0 人' "$TMP/out" && ok || fail "empty stdin"
check "usage: - twice" 2 "" "" - "$LOG" - <"$LOG"
printf '00001/00001 CCC00003  gamma            title\r\n( 1)   98/02/29 10:00\r\nbody\r\n' |
    "$TALLY" - >"$TMP/out" 2>"$TMP/err"
if [ $? = 1 ] && [ ! -s "$TMP/out" ] && grep -q "'98/02/29 10:00:00'" "$TMP/err"; then ok
else fail "invalid date on stdin"; fi
"$TALLY" --version >"$TMP/out" && grep -qx 'velk-tally 0\.02' "$TMP/out" && ok || fail "--version"

# Handles whose codes share a character with another code (髙 EE E0, ≒ 87 90) show as that
# character and leave the next one whole; an unassigned pair (85 40) is one U+FFFD; the saved
# file keeps the log's bytes.
{
    printf '00001/00003 TKH00001  \356\340\213\264             first\r\n( 1)   98/04/01 09:15\r\none two three\r\n'
    printf '00002/00003 NRE00002  \207\220\202\240             second\r\n( 1)   98/04/02 10:00\r\nfour five\r\n'
    printf '00003/00003 BAD00003  x\205\100y             third\r\n( 1)   98/04/03 11:00\r\nsix\r\n'
} >"$TMP/names.log"
"$TALLY" -o "$TMP/names.saved" "$TMP/names.log" >"$TMP/out" 2>"$TMP/err"
if [ $? = 0 ] && grep -q '^   1 TKH00001 髙橋  ' "$TMP/out" && grep -q '^   2 NRE00002 ≒あ  ' "$TMP/out" &&
    grep -q "^   3 BAD00003 x$(printf '\357\277\275')y  " "$TMP/out" &&
    grep -q '^最高文字数発言   #00001( 1)98/04/01 09:15 TKH00001 髙橋 ' "$TMP/out"; then ok
else fail "characters of repeated codes: $(cat "$TMP/out" "$TMP/err")"; fi
"$TALLY" --encoding sjis "$TMP/names.log" >"$TMP/out"
printf '\r\n' >>"$TMP/out"
if cmp -s "$TMP/out" "$TMP/names.saved" && LC_ALL=C grep -q "TKH00001 $(printf '\356\340\213\264') " "$TMP/out" &&
    LC_ALL=C grep -q "x$(printf '\205\100')y" "$TMP/out"; then ok
else fail "repeated codes saved as read"; fi

# The log kept in UTF-8 (with a byte order mark, LF) and in EUC-JP: the same report; --verbose
# says how each was read, and only it.
iconv -f CP932 -t UTF-8 "$LOG" | sed 's/\r$//' | { printf '\357\273\277'; cat; } >"$TMP/quotes.utf8"
iconv -f CP932 -t EUC-JP-MS "$LOG" >"$TMP/quotes.euc"
check "UTF-8 log" 0 "$DATA/quotes_bychars.txt" "" "$TMP/quotes.utf8"
check "EUC-JP log, given" 0 "$DATA/quotes_bychars.txt" "" --input-encoding euc-jp "$TMP/quotes.euc"
check "UTF-8 on stdin" 0 "$DATA/quotes_bychars.txt" "" - <"$TMP/quotes.utf8"
"$TALLY" "$LOG" "$LOG" "$LOG" >"$TMP/thrice"
check "--verbose" 0 "$TMP/thrice" "velk-tally: $LOG: read as sjis
velk-tally: $TMP/quotes.utf8: read as utf-8 (byte order mark)
velk-tally: $TMP/quotes.euc: read as euc-jp" --verbose "$LOG" "$TMP/quotes.utf8" "$TMP/quotes.euc"
check "--verbose, given" 0 "$DATA/quotes_bychars.txt" "velk-tally: -: read as sjis (as given)" \
    --verbose --input-encoding sjis - <"$LOG"
# Characters without a Shift-JIS form and invalid sequences: counted, shown as 〓, said per log
# (the encoding given: so short a log with an invalid byte is not clearly UTF-8).
printf '00001/00001 ABC00001  Andr\303\251           caf\303\251\r\n( 1)   98/04/01 21:40\r\n\r\n\360\237\230\200x\377\r\n' \
    >"$TMP/nofrom.utf8"
"$TALLY" --input-encoding utf-8 "$TMP/nofrom.utf8" >"$TMP/out" 2>"$TMP/err"
if [ $? = 0 ] && grep -q '^   1 ABC00001 Andr〓  .*   7 ' "$TMP/out" &&
    printf '%s\n' "velk-tally: $TMP/nofrom.utf8: 3 characters without a Shift-JIS form, shown as 〓 (the first on line 1)" \
        "velk-tally: $TMP/nofrom.utf8: 1 invalid utf-8 sequence, shown as 〓 (the first on line 4)" |
    cmp -s - "$TMP/err"; then ok
else fail "characters without a form: $(cat "$TMP/out" "$TMP/err")"; fi
check "usage: --input-encoding" 2 "" "" --input-encoding latin1 "$LOG"

# Failures: message on stderr, nothing on stdout.
check "missing log" 1 "" "ﾌｧｲﾙ $TMP/missing.log は開けません" "$LOG" "$TMP/missing.log"
mkdir "$TMP/folder.log"
check "folder as a log" 1 "" "ﾌｧｲﾙ $TMP/folder.log は開けません" "$TMP/folder.log"
check "no log" 2 "" "集計対象がチェックされていません"
check "upper bound read when needed" 1 "" "'x' は整数ではありません" --numbers 00008..x "$LOG"
check "lower bound" 1 "" "'1999/02/29' は日付または時刻ではありません" \
    --dates 1999/02/29..2000/01/01 "$LOG"
"$TALLY" --numbers 00013..x "$LOG" >"$TMP/out" 2>"$TMP/err"
if [ $? = 0 ] && grep -q '^合計      0 人' "$TMP/out"; then ok; else fail "unread upper bound"; fi
printf '00001/00001 CCC00003  gamma            title\r\n( 1)   98/02/29 10:00\r\nbody\r\n' \
    >"$TMP/baddate.log"
check "invalid date in a log" 1 "" \
    "'98/02/29 10:00:00' は日付または時刻ではありません ($TMP/baddate.log の 2 行目)" \
    "$LOG" "$TMP/baddate.log"
check "invalid date on standard input" 1 "" \
    "'98/02/29 10:00:00' は日付または時刻ではありません (- の 2 行目)" "$LOG" - <"$TMP/baddate.log"
check "cannot create the file" 1 "" "ﾌｧｲﾙ $TMP/none/r.txt を作成できません" \
    -o "$TMP/none/r.txt" "$LOG"
# -o names one of the logs (directly, through a link, or as standard input): a usage error
# before anything is read or written, and the log stays.
cp "$LOG" "$TMP/self.log"
ln -s "$TMP/self.log" "$TMP/self-link.txt"
for out in "$TMP/self.log" "$TMP/self-link.txt"; do
    "$TALLY" -o "$out" "$LOG" "$TMP/self.log" >"$TMP/out" 2>"$TMP/err"
    status=$?
    if [ $status = 2 ] && [ ! -s "$TMP/out" ] && grep -q "^velk-tally: -o $out is the log $TMP/self.log itself" "$TMP/err" &&
        cmp -s "$TMP/self.log" "$LOG"; then ok; else fail "-o $out is a log: status $status, $(head -1 "$TMP/err")"; fi
done
"$TALLY" -o "$TMP/self.log" - <"$TMP/self.log" >"$TMP/out" 2>"$TMP/err"
if [ $? = 2 ] && grep -q "is the log standard input itself" "$TMP/err" && cmp -s "$TMP/self.log" "$LOG"; then ok
else fail "-o is standard input's file"; fi

# A failed write leaves the old file whole (a file size limit stands in for a full disk), and
# leaves no new file beside it.
mkdir "$TMP/keep"
printf 'old report\r\n' >"$TMP/keep/r.txt"
(trap '' XFSZ; ulimit -f 1; exec "$TALLY" -o "$TMP/keep/r.txt" "$LOG" "$LOG" "$LOG") >"$TMP/out" 2>"$TMP/err"
status=$?
if [ $status = 1 ] && [ "$(cat "$TMP/keep/r.txt")" = "$(printf 'old report\r')" ] &&
    [ "$(ls -A "$TMP/keep")" = r.txt ] && grep -q "ﾌｧｲﾙ $TMP/keep/r.txt を作成できません" "$TMP/err"; then ok
else fail "full disk: status $status, $(ls -A "$TMP/keep" | tr '\n' ' ')"; fi

# Nothing but a regular file is written over (a FIFO would also hang the write), nor a file made
# read-only.
mkfifo "$TMP/fifo.txt"
printf 'read only\r\n' >"$TMP/ro.txt"
chmod 444 "$TMP/ro.txt"
for out in "$TMP/fifo.txt" "$TMP/ro.txt"; do
    timeout 10 "$TALLY" -o "$out" "$LOG" >"$TMP/out" 2>"$TMP/err"
    status=$?
    if [ $status = 1 ] && grep -q "ﾌｧｲﾙ $out を作成できません" "$TMP/err"; then ok; else fail "-o $out: status $status"; fi
done
[ -p "$TMP/fifo.txt" ] && [ "$(cat "$TMP/ro.txt")" = "$(printf 'read only\r')" ] && ok || fail "FIFO or read-only file changed"

# As another local user: a link that user planted is not written through, and a file the user
# may write in a folder that takes no new files is written in place.
if [ "$(id -u)" = 0 ] && command -v runuser >/dev/null && runuser -u nobody -- true 2>/dev/null &&
    runuser -u nobody -- test -x "$TALLY"; then
    shared=$(mktemp -d)
    chmod 1777 "$shared"
    printf 'mine\n' >"$TMP/victim.txt"
    runuser -u nobody -- ln -s "$TMP/victim.txt" "$shared/report.txt"
    "$TALLY" -o "$shared/report.txt" "$LOG" >"$TMP/out" 2>"$TMP/err"
    if [ $? = 1 ] && [ "$(cat "$TMP/victim.txt")" = mine ] && [ -L "$shared/report.txt" ] &&
        grep -qx "$shared/report.txt は他のﾕｰｻﾞｰ (nobody) のﾘﾝｸです" "$TMP/err"; then ok
    else fail "written through another user's link: $(cat "$TMP/err")"; fi
    # Their link as a folder part, into the user's folder: nothing there is written.
    runuser -u nobody -- ln -s "$TMP" "$shared/out"
    "$TALLY" -o "$shared/out/victim.txt" "$LOG" >"$TMP/out" 2>"$TMP/err"
    if [ $? = 1 ] && [ "$(cat "$TMP/victim.txt")" = mine ] &&
        grep -qx "$shared/out は他のﾕｰｻﾞｰ (nobody) のﾘﾝｸです" "$TMP/err"; then ok
    else fail "written through another user's folder link: $(cat "$TMP/err")"; fi
    closed=$(mktemp -d)
    chmod 755 "$closed"
    cp "$LOG" "$closed/log"
    printf 'old\r\n' >"$closed/r.txt"
    chmod 666 "$closed/r.txt"
    chmod 644 "$closed/log"
    runuser -u nobody -- "$TALLY" -o "$closed/r.txt" "$closed/log" >"$TMP/out" 2>"$TMP/err"
    if [ $? = 0 ] && cmp -s "$closed/r.txt" "$TMP/bychars.saved"; then ok
    else fail "in place in a read-only folder: $(cat "$TMP/err")"; fi
    rm -rf "$shared" "$closed"
else
    echo "SKIP: no second local user (needs root and runuser): the link and in-place cases were not run"
fi

# Control bytes from a log (ESC [31m and BEL in a handle) reach a terminal as `?`: the UTF-8
# report and CSV on a terminal (script(1) gives a pty, whose LF comes out as CR LF); piped, saved
# and the raw Shift-JIS forms keep the log's bytes. Messages show a path's control bytes as `?`.
esc=$(printf '\033') bel=$(printf '\007')
printf '00001/00001 ESC00001  %s[31mred%sx         title\r\n( 1)   98/04/01 09:15\r\nbody text\r\n' \
    "$esc" "$bel" >"$TMP/ctl.log"
"$TALLY" "$TMP/ctl.log" >"$TMP/ctl.piped"
"$TALLY" --format csv "$TMP/ctl.log" >"$TMP/ctl.csv"
"$TALLY" --encoding sjis "$TMP/ctl.log" >"$TMP/ctl.sjis"
if LC_ALL=C grep -q "ESC00001 $esc\[31mred${bel}x " "$TMP/ctl.piped" &&
    LC_ALL=C grep -q "ESC00001,$esc\[31mred${bel}x," "$TMP/ctl.csv"; then ok
else fail "piped control bytes: $(od -c "$TMP/ctl.piped" | head -3)"; fi
if command -v script >/dev/null; then
    # on_tty OUT ARGS...: velk-tally's stdout on a terminal, the terminal's CR LF made LF again.
    on_tty() {
        out=$1
        shift
        printf '"$@"\n' >"$TMP/tty.sh"
        script -qec "sh $TMP/tty.sh $*" /dev/null </dev/null | tr -d '\r' >"$out"
    }
    visible() { LC_ALL=C tr '\000-\011\013-\037\177' '[?*]' <"$1"; }
    on_tty "$TMP/ctl.tty" "$TALLY" "$TMP/ctl.log"
    if visible "$TMP/ctl.piped" | cmp -s - "$TMP/ctl.tty" && grep -q 'ESC00001 ?\[31mred?x ' "$TMP/ctl.tty"; then ok
    else fail "report on a terminal: $(grep -a ESC00001 "$TMP/ctl.tty" | od -c | head -3)"; fi
    on_tty "$TMP/ctl.tty" "$TALLY" --format csv "$TMP/ctl.log"
    if tr -d '\r' <"$TMP/ctl.csv" | LC_ALL=C tr '\000-\011\013-\037\177' '[?*]' | cmp -s - "$TMP/ctl.tty"; then ok
    else fail "CSV on a terminal: $(grep -a ESC00001 "$TMP/ctl.tty" | od -c | head -3)"; fi
    on_tty "$TMP/ctl.tty" "$TALLY" --encoding sjis "$TMP/ctl.log"
    if tr -d '\r' <"$TMP/ctl.sjis" | cmp -s - "$TMP/ctl.tty"; then ok
    else fail "raw Shift-JIS on a terminal keeps the log's bytes"; fi
else
    echo "SKIP: no script(1): the terminal cases were not run"
fi
"$TALLY" -o "$TMP/ctl.saved" "$TMP/ctl.log" >/dev/null 2>&1
"$TALLY" -o "$TMP/ctl.ref" --encoding sjis "$TMP/ctl.log" >/dev/null 2>&1
cmp -s "$TMP/ctl.saved" "$TMP/ctl.ref" && LC_ALL=C grep -q "$esc\[31mred${bel}x" "$TMP/ctl.saved" && ok ||
    fail "the saved report keeps the log's bytes"
cp "$TMP/ctl.log" "$TMP/e${esc}[2Jx${bel}.log"
check "a path's control bytes in a message" 1 "" "ﾌｧｲﾙ $TMP/m?[2Jx?.log は開けません" "$TMP/m${esc}[2Jx${bel}.log"
check "... and in --verbose" 0 "$TMP/ctl.piped" "velk-tally: $TMP/e?[2Jx?.log: read as sjis" \
    --verbose "$TMP/e${esc}[2Jx${bel}.log"
check "... and in -o's failure" 1 "" "ﾌｧｲﾙ $TMP/none/?[2J.txt を作成できません" \
    -o "$TMP/none/${esc}[2J.txt" "$TMP/ctl.log"
"$TALLY" "--x${esc}[2J" "$LOG" >"$TMP/out" 2>"$TMP/err"
if [ $? = 2 ] && [ "$(head -1 "$TMP/err")" = "velk-tally: unknown option: --x?[2J" ]; then ok
else fail "usage error with control bytes: $(head -1 "$TMP/err" | od -c | head -2)"; fi

"$TALLY" --quote '[abc' "$LOG" >"$TMP/out" 2>"$TMP/err"
if [ $? = 1 ] && [ ! -s "$TMP/out" ] && grep -q '(position [0-9]*)$' "$TMP/err"; then ok
else fail "malformed pattern: $(cat "$TMP/err")"; fi
check "usage: --by" 2 "" "" --by words "$LOG"
check "usage: two periods" 2 "" "" --dates 1998/01/01..1998/01/02 --numbers 1..2 "$LOG"
check "usage: range" 2 "" "" --numbers 00010 "$LOG"
check "usage: unknown option" 2 "" "" --frobnicate "$LOG"
"$TALLY" --help >"$TMP/out" && grep -q '^usage: velk-tally' "$TMP/out" && ok || fail "--help"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
