#!/bin/sh
# velk-rooms end to end: the sample installation, and installations generated here (a copied
# folder, a fake Wine prefix with a registry file and drive links), compared byte for byte in
# both encodings; every failure's status, message and what stdout still carries.
# usage: cli_rooms_test.sh VELK_ROOMS SAMPLES_DIR
set -u
ROOMS=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SAMPLES=$(cd "$2" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
chmod 755 "$TMP"
passed=0
failed=0
TAB=$(printf '\t')

ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }

# check NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE EXPECTED_STDERR_TEXT ARGS...
# (EXPECTED_STDOUT_FILE empty: stdout must be empty; EXPECTED_STDERR_TEXT "-": not checked)
check() {
    name=$1 want_status=$2 want_out=$3 want_err=$4
    shift 4
    "$ROOMS" "$@" >"$TMP/out" 2>"$TMP/err"
    compare "$name" "$want_status" "$want_out" "$want_err" $?
}

compare() {
    name=$1 want_status=$2 want_out=$3 want_err=$4 status=$5
    [ "$status" = "$want_status" ] || { fail "$name: exit status $status, wanted $want_status ($(head -c 300 "$TMP/err"))"; return; }
    if [ -n "$want_out" ]; then
        cmp -s "$TMP/out" "$want_out" || { fail "$name: stdout differs"; diff "$TMP/out" "$want_out" | head -20; return; }
    elif [ -s "$TMP/out" ]; then
        fail "$name: stdout not empty"; return
    fi
    if [ "$want_err" != "-" ]; then
        if [ -n "$want_err" ]; then
            printf '%s\n' "$want_err" | cmp -s "$TMP/err" - || { fail "$name: stderr is '$(cat "$TMP/err")'"; return; }
        elif [ -s "$TMP/err" ]; then
            fail "$name: stderr not empty: $(cat "$TMP/err")"; return
        fi
    fi
    ok
}

sjis() { iconv -f UTF-8 -t CP932; }

# --- The sample installation: Global.Dat names C:\AC97\Log, found as Log/ below the main folder.
MAIN=$SAMPLES/aircraft/
printf '%s\tC:\\AC97\\Log\\\t%sLog/\n' "$MAIN" "$MAIN" >"$TMP/want"
check "samples folder" 0 "$TMP/want" "" --main-folder "$SAMPLES/aircraft" folder
cat >"$TMP/want" <<END
FHOBBY${TAB}趣味のフォーラム（GO FHOBBY） ${TAB}${MAIN}Log/fhobby/
FTEST${TAB}テストフォーラム (GO FTEST) ${TAB}${MAIN}Log/FTEST/
PATIO${TAB}星空の部屋${TAB}${MAIN}Log/PATIO/星空の部屋/
END
check "samples forums" 0 "$TMP/want" "" --main-folder "$SAMPLES/aircraft/" forums
sjis <"$TMP/want" >"$TMP/want.sjis.text"
# In sjis mode the folder column keeps the disk's (UTF-8) bytes; it is the absolute folder.
{
    printf 'FHOBBY\t'; printf '趣味のフォーラム（GO FHOBBY） ' | sjis; printf '\t%sfhobby/\n' "${MAIN}Log/"
    printf 'FTEST\t'; printf 'テストフォーラム (GO FTEST) ' | sjis; printf '\t%sFTEST/\n' "${MAIN}Log/"
    printf 'PATIO\t'; printf '星空の部屋' | sjis; printf '\t%sPATIO/星空の部屋/\n' "${MAIN}Log/"
} >"$TMP/want.sjis"
check "samples forums, sjis" 0 "$TMP/want.sjis" "" --encoding sjis --main-folder "$SAMPLES/aircraft" forums
F=${MAIN}Log/FTEST
cat >"$TMP/want" <<END
MES_01.LOG${TAB}喫茶室${TAB}$F/MES_01.LOG
MES_03.LOG${TAB}機材相談${TAB}$F/MES_03.LOG
AR_00001.LOG${TAB}機材相談（過去ログ）${TAB}$F/AR_00001.LOG
END
check "samples rooms" 0 "$TMP/want" "" --main-folder "$SAMPLES/aircraft" rooms ftest
cat >"$TMP/want" <<END
MES_03.LOG${TAB}機材相談${TAB}$F/MES_03.LOG
MES_01.LOG${TAB}喫茶室${TAB}$F/MES_01.LOG
AR_00001.LOG${TAB}機材相談（過去ログ）${TAB}$F/AR_00001.LOG
END
check "samples rooms --desc" 0 "$TMP/want" "" rooms --desc FTEST --main-folder "$SAMPLES/aircraft"
printf 'MES_01.LOG\t\t%sLog/PATIO/星空の部屋/MES_01.LOG\n' "$MAIN" >"$TMP/want"
check "samples PATIO room" 0 "$TMP/want" "" --main-folder "$SAMPLES/aircraft" rooms PATIO/星空の部屋
{ printf 'MES_01.LOG\t\t%sLog/PATIO/' "$MAIN"; printf '星空の部屋/MES_01.LOG\n'; } >"$TMP/want"
check "PATIO room named in sjis" 0 "$TMP/want" "" --encoding sjis --main-folder "$SAMPLES/aircraft" \
    rooms "PATIO/$(printf '星空の部屋' | sjis)"
check "reserved folder is no forum" 1 "" "velk-rooms: no forum MAIL" --main-folder "$SAMPLES/aircraft" rooms MAIL

# --- A copied installation with awkward catalogues: mixed case, control bytes, unmapped bytes.
C=$TMP/copy
mkdir -p "$C/ac97/LOG/fxyz" "$C/ac97/LOG/FXYZ" "$C/ac97/LOG/patio/Room" "$C/ac97/LOG/Hp" "$C/ac97/LOG/x.y"
printf '\001\000\017D:\\OLD\\AC97\\log\000\000' >"$C/ac97/Global.Dat"
: >"$C/ac97/LOG/fxyz/Mes_01.log"
: >"$C/ac97/LOG/FXYZ/MES_02.LOG"
: >"$C/ac97/LOG/FXYZ/AR_00001.LOG"
: >"$C/ac97/LOG/patio/Room/MES_01.LOG"
: >"$C/ac97/LOG/Hp/MES_01.LOG"
: >"$C/ac97/LOG/x.y/MES_01.LOG"
{
    printf '番号　発言 (未読) 　最新　　会議室名\r\n' | sjis
    printf ' 2     1 (   0) 98/05/12    tab\there\r\n'
    printf '01     1 (   0) 98/05/12    bad\200\240\375byte\r\n'
} >"$C/ac97/LOG/FXYZ/MES.LOG"
printf 'FXYZ name\r\n' >"$C/ac97/FLIST.DAT"
printf '%s\tD:\\OLD\\AC97\\log\\\t%s/ac97/LOG/\n' "$C/ac97/" "$C" >"$TMP/want"
check "copied folder: tail found below the main folder" 0 "$TMP/want" "" --main-folder "$C/ac97" folder
CL=$C/ac97/LOG
printf 'FXYZ\tFXYZ name\t%s/FXYZ/\nFXYZ\tFXYZ name\t%s/fxyz/\nPATIO\tRoom\t%s/patio/Room/\n' "$CL" "$CL" "$CL" >"$TMP/want"
check "copied folder: twins in scan order" 0 "$TMP/want" "" --main-folder "$C/ac97" forums
printf 'MES_02.LOG\ttab?here\t%s\nAR_00001.LOG\t\t%s\n' "$C/ac97/LOG/FXYZ/MES_02.LOG" "$C/ac97/LOG/FXYZ/AR_00001.LOG" >"$TMP/want"
check "first match in scan order; control bytes as ?" 0 "$TMP/want" "" --main-folder "$C/ac97" rooms Fxyz
( cd "$C" && "$ROOMS" --main-folder ac97 rooms --desc PATIO/Room ) >"$TMP/out" 2>"$TMP/err"
status=$?
printf 'MES_01.LOG\t\t%s\n' "$C/ac97/LOG/patio/Room/MES_01.LOG" >"$TMP/want"
compare "relative main folder made absolute" 0 "$TMP/want" "" $status
# `.` and `..` are cleaned by name before use: the parent search looks beside the real main folder.
( cd "$C/ac97/LOG" && "$ROOMS" --main-folder .. folder ) >"$TMP/out" 2>"$TMP/err"
status=$?
printf '%s\tD:\\OLD\\AC97\\log\\\t%s/ac97/LOG/\n' "$C/ac97/" "$C" >"$TMP/want"
compare "--main-folder .. cleaned" 0 "$TMP/want" "" $status
( cd "$C/ac97" && "$ROOMS" --main-folder . --log-folder ./LOG/x/.././ folder ) >"$TMP/out" 2>"$TMP/err"
status=$?
printf '%s\t\t%s/ac97/LOG/\n' "$C/ac97/" "$C" >"$TMP/want"
compare "--main-folder . and --log-folder with dots cleaned" 0 "$TMP/want" "" $status
mv "$C/ac97/LOG/fxyz/Mes_01.log" "$C/ac97/LOG/FXYZ/MES_01.LOG"
printf 'MES_01.LOG\tbad\357\277\275\357\277\275\357\277\275byte\t%s\n' "$C/ac97/LOG/FXYZ/MES_01.LOG" >"$TMP/want"
"$ROOMS" --main-folder "$C/ac97" rooms FXYZ | head -n 1 >"$TMP/out"
compare "unmapped bytes as U+FFFD" 0 "$TMP/want" "-" 0
printf 'MES_01.LOG\tbad\200\240\375byte\t%s\n' "$C/ac97/LOG/FXYZ/MES_01.LOG" >"$TMP/want"
"$ROOMS" --encoding sjis --main-folder "$C/ac97" rooms FXYZ | head -n 1 >"$TMP/out"
compare "raw bytes in sjis" 0 "$TMP/want" "-" 0
# Codes that repeat a character shown as that character, an unassigned pair as one U+FFFD, and
# what follows each intact: 髙 EEE0, 橋, 85 40, ≒ 8790, あ.
mkdir -p "$C/names/LOG/FNAME"
printf '\001\000\014C:\\NAMES\\LOG\000\000' >"$C/names/Global.Dat"
: >"$C/names/LOG/FNAME/MES_01.LOG"
{
    printf '番号　発言 (未読) 　最新　　会議室名\r\n' | sjis
    printf '01     1 (   0) 98/05/12    \356\340\213\264\205\100\207\220\202\240\r\n'
} >"$C/names/LOG/FNAME/MES.LOG"
printf 'MES_01.LOG\t髙橋\357\277\275≒あ\t%s\n' "$C/names/LOG/FNAME/MES_01.LOG" >"$TMP/want"
check "repeated codes shown as their characters" 0 "$TMP/want" "" --main-folder "$C/names" rooms FNAME
printf 'FXYZ\t\t%s/FXYZ/\nPATIO\tRoom\t%s/patio/Room/\n' "$CL" "$CL" >"$TMP/want"
check "--log-folder alone reads no FLIST.DAT" 0 "$TMP/want" "" --log-folder "$C/ac97/LOG" forums
printf 'FXYZ\tFXYZ name\t%s/FXYZ/\nPATIO\tRoom\t%s/patio/Room/\n' "$CL" "$CL" >"$TMP/want"
check "--log-folder with --main-folder" 0 "$TMP/want" "" --log-folder "$C/ac97/LOG/" --main-folder "$C/ac97" forums
printf '\t\t%s/ac97/LOG/\n' "$C" >"$TMP/want"
check "--log-folder folder line" 0 "$TMP/want" "" --log-folder "$C/ac97/LOG" folder

# Global.Dat naming no folder.
mkdir -p "$C/empty"
printf '\001\000\000' >"$C/empty/Global.Dat"
printf '%s\t\t\n' "$C/empty/" >"$TMP/want"
check "Global.Dat naming no folder" 0 "$TMP/want" "" --main-folder "$C/empty" folder
check "Global.Dat naming no folder: no forums" 0 "" "" --main-folder "$C/empty" forums

# --- A fake Wine prefix: the search finds the main folder through the registry and the drives.
P=$(cd "$TMP" && pwd -P)/prefix
mkdir -p "$P/dosdevices" "$P/drive_c/Program Files/AC97/Log/FABC"
ln -s ../drive_c "$P/dosdevices/c:"
printf '\001\000\035C:\\Program Files\\AC97\\LOG\\\000' >"$P/drive_c/Program Files/AC97/Global.Dat"
: >"$P/drive_c/Program Files/AC97/Log/FABC/MES_07.LOG"
cat >"$P/system.reg" <<'END'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Classes\\AirCraft.Application\\Clsid] 1700000000
#time=1da0000000000000
@="{0D0A0000-1111-2222-3333-444455556666}"

[Software\\Classes\\Wow6432Node\\CLSID\\{0D0A0000-1111-2222-3333-444455556666}\\LocalServer32] 1700000000
@="\"C:\\Program Files\\ac97\\AIRCRAFT.EXE\" /Automation"
END
# Paths through a drive are shown from the folder behind its link.
PM="$P/drive_c/Program Files/AC97/"
printf '%s\tC:\\Program Files\\AC97\\LOG\\\t%sLog/\n' "$PM" "$PM" >"$TMP/want"
check "search in --wine-prefix" 0 "$TMP/want" "" --wine-prefix "$P" folder
WINEPREFIX=$P "$ROOMS" rooms fabc >"$TMP/out" 2>"$TMP/err"
status=$?
printf 'MES_07.LOG\t\t%sLog/FABC/MES_07.LOG\n' "$PM" >"$TMP/want"
compare "search in \$WINEPREFIX" 0 "$TMP/want" "" $status

# A copy from an old PC placed in the prefix: Global.Dat names a drive the prefix does not map.
CP="$P/drive_c/Copies/AC97"
mkdir -p "$CP/Log/FOLD"
printf '\001\000\021D:\\OLDPC\\AC97\\LOG' >"$CP/Global.Dat"
: >"$CP/Log/FOLD/MES_01.LOG"
printf '%s/\tD:\\OLDPC\\AC97\\LOG\\\t%s/Log/\n' "$CP" "$CP" >"$TMP/want"
check "copy in a prefix: the tail search" 0 "$TMP/want" "" --main-folder "$CP" folder
check "copy in a prefix, prefix given: the tail search" 0 "$TMP/want" "" --wine-prefix "$P" --main-folder "$CP" folder

# A second prefix: a 32-bit installer's registration (ProgID and class id in the 32-bit view) of a
# program reached through z:, which is shown as the folder behind z:; its Global.Dat names a drive
# the prefix does not map, so the log folder is found by the tail search.
P2=$(cd "$TMP" && pwd -P)/prefix2
mkdir -p "$P2/dosdevices" "$TMP/home/AC 97/LOG/FZED"
ln -s / "$P2/dosdevices/z:"
printf '\001\000\017D:\\OLD\\AC97\\LOG' >"$TMP/home/AC 97/Global.Dat"
: >"$TMP/home/AC 97/LOG/FZED/MES_01.LOG"
HOMEAC=$(cd "$TMP/home/AC 97" && pwd -P)
WINAC=$(printf 'Z:%s' "$HOMEAC" | sed 's/\//\\\\/g')
cat >"$P2/system.reg" <<END
WINE REGISTRY Version 2
;; All keys relative to \\\\Machine

#arch=win64

[Software\\\\Classes\\\\Wow6432Node\\\\AirCraft.Application\\\\Clsid] 1700000000
#time=1da0000000000000
@="{0D0A0000-1111-2222-3333-444455556666}"

[Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{0D0A0000-1111-2222-3333-444455556666}\\\\LocalServer32] 1700000000
#time=1da0000000000000
@="$WINAC\\\\AirCraft.exe /Automation"
END
printf '%s/\tD:\\OLD\\AC97\\LOG\\\t%s/LOG/\n' "$HOMEAC" "$HOMEAC" >"$TMP/want"
check "32-bit ProgID, program through z:" 0 "$TMP/want" "" --wine-prefix "$P2" folder

# A main folder in one prefix with --wine-prefix of another: the prefix that holds the main folder
# maps its paths (as in the window), and a note says so; the other prefix's log folder is not
# listed under this one's forum names.
P3=$(cd "$TMP" && pwd -P)/prefix3
mkdir -p "$P3/dosdevices" "$P3/drive_c/Program Files/AC97/LOG/FOTHER"
ln -s ../drive_c "$P3/dosdevices/c:"
: >"$P3/drive_c/Program Files/AC97/LOG/FOTHER/MES_01.LOG"
printf 'FABC\t\t%sLog/FABC/\n' "$PM" >"$TMP/want"
check "--main-folder in another prefix than --wine-prefix" 0 "$TMP/want" \
    "velk-rooms: the main folder lies in the Wine prefix $P/; its paths are mapped through it, not through $P3/" \
    --main-folder "$PM" --wine-prefix "$P3" forums

# A prefix without the drive its registration names (missing, dangling, a loop, a file): said,
# rather than a missing Global.Dat in a folder that cannot exist.
P4=$(cd "$TMP" && pwd -P)/prefix4
for drive in missing dangling loop file; do
    rm -rf "$P4" && mkdir -p "$P4/dosdevices" && cp "$P/system.reg" "$P4/"
    case $drive in
    dangling) ln -s ../gone "$P4/dosdevices/c:" ;;
    loop) ln -s c: "$P4/dosdevices/c:" ;;
    file) : >"$P4/dosdevices/c:" ;;
    esac
    check "prefix without c: ($drive)" 1 "" "ドライブ C: がWineプレフィックス $P4/ にありません" \
        --wine-prefix "$P4" forums
done

# The longer tail of Global.Dat's path wins across the main folder and its parent: the program's
# own LOG folder does not hide OLD/LOG beside it.
T=$TMP/tails
mkdir -p "$T/AC97/LOG/FOWN" "$T/OLD/LOG/FREAL"
: >"$T/AC97/LOG/FOWN/MES_01.LOG"
: >"$T/OLD/LOG/FREAL/MES_01.LOG"
printf '\001\000\012C:\\OLD\\LOG' >"$T/AC97/Global.Dat"
printf 'FREAL\t\t%s/OLD/LOG/FREAL/\n' "$T" >"$TMP/want"
check "longer tail beside the main folder" 0 "$TMP/want" "" --main-folder "$T/AC97" forums

# --- Failures.
mkdir -p "$TMP/noprefix"
check "nothing found" 1 "" "velk-rooms: no AirCraft 97 main folder given or found" --wine-prefix "$TMP/noprefix" forums
check "no Global.Dat" 1 "" "指定されたAirCraft 97本体フォルダにGlobal.Datが見つかりません" --main-folder "$TMP/noprefix" forums
mkdir -p "$C/nowhere" && printf '\001\000\007Z:\\GONE' >"$C/nowhere/Global.Dat"
check "log folder not on this machine" 1 "" 'velk-rooms: log folder not found: Z:\GONE\' \
    --main-folder "$C/nowhere" forums
check "--log-folder missing" 1 "" "velk-rooms: log folder not found: $TMP/missing/" --log-folder "$TMP/missing" forums
( cd "$TMP" && "$ROOMS" --log-folder nowhere/./x/.. forums ) >"$TMP/out" 2>"$TMP/err"
compare "--log-folder missing, shown absolute" 1 "" "velk-rooms: log folder not found: $(cd "$TMP" && pwd -P)/nowhere/" $?
# Names from a file or the command line: control bytes as ?, never a terminal sequence.
mkdir -p "$C/escape" && printf '\001\000\013Z:\\\033]0;x\007\\G' >"$C/escape/Global.Dat"
check "control bytes of Global.Dat's path as ?" 1 "" 'velk-rooms: log folder not found: Z:\?]0;x?\G\' \
    --main-folder "$C/escape" forums
check "control bytes of a forum asked for as ?" 1 "" "velk-rooms: no forum F?[2J" \
    --main-folder "$SAMPLES/aircraft" rooms "$(printf 'F\033[2J')"
check "no forum" 1 "" "velk-rooms: no forum FNONE" --main-folder "$SAMPLES/aircraft" rooms FNONE
check "no forum, asked in sjis: the message in UTF-8" 1 "" "velk-rooms: no forum PATIO/月の部屋" \
    --encoding sjis --main-folder "$SAMPLES/aircraft" rooms "PATIO/$(printf '月の部屋' | sjis)"
"$ROOMS" "$(printf -- '--b\033[31m')" folder >"$TMP/out" 2>"$TMP/err"
status=$?
if [ "$status" = 2 ] && [ "$(head -n 1 "$TMP/err")" = "velk-rooms: unknown option: --b?[31m" ]; then ok; else fail "unknown option with control bytes: status $status, $(head -n 1 "$TMP/err")"; fi
for args in "" "list" "rooms" "rooms A B" "folder x" "forums --desc" "--encoding euc folder" \
    "--main-folder= folder" "--bogus folder"; do
    # shellcheck disable=SC2086
    "$ROOMS" $args >"$TMP/out" 2>"$TMP/err"
    status=$?
    if [ "$status" = 2 ] && [ ! -s "$TMP/out" ] && grep -q '^usage: velk-rooms' "$TMP/err"; then ok; else fail "usage '$args': status $status"; fi
done

# A catalogue that exists but cannot be opened: the list so far on stdout, the message on stderr.
# Root opens any file, so this runs as nobody where it can.
U=$TMP/unreadable
mkdir -p "$U/LOG/FXYZ"
printf '\001\000\003LOG' >"$U/Global.Dat"
: >"$U/LOG/FXYZ/MES_01.LOG"
printf 'FXYZ x\n' >"$U/FLIST.DAT"
cp "$C/ac97/LOG/FXYZ/MES.LOG" "$U/LOG/FXYZ/MES.LOG"
chmod 0 "$U/FLIST.DAT" "$U/LOG/FXYZ/MES.LOG"
as_user() {
    if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
if [ "$(id -u)" != 0 ] || command -v setpriv >/dev/null 2>&1; then
    as_user "$ROOMS" --main-folder "$U" forums >"$TMP/out" 2>"$TMP/err"
    status=$?
    printf 'FXYZ\t\t%s/LOG/FXYZ/\n' "$U" >"$TMP/want"
    compare "FLIST.DAT cannot be opened" 1 "$TMP/want" "ﾌｧｲﾙ $U/FLIST.DAT は開けません" $status
    as_user "$ROOMS" --main-folder "$U" rooms FXYZ >"$TMP/out" 2>"$TMP/err"
    status=$?
    printf 'MES_01.LOG\t\t%s/LOG/FXYZ/MES_01.LOG\n' "$U" >"$TMP/want"
    compare "MES.LOG cannot be opened" 1 "$TMP/want" "ﾌｧｲﾙ $U/LOG/FXYZ/MES.LOG は開けません" $status
    chmod 0 "$U/Global.Dat"
    as_user "$ROOMS" --main-folder "$U" folder >"$TMP/out" 2>"$TMP/err"
    compare "Global.Dat cannot be opened" 1 "" "ﾌｧｲﾙ $U/Global.Dat は開けません" $?

    # A log folder or PATIO that cannot be listed is said, not shown as an empty list; a forum
    # that can be listed still is.
    chmod 644 "$U/Global.Dat" "$U/FLIST.DAT" "$U/LOG/FXYZ/MES.LOG"
    mkdir -p "$U/LOG/PATIO/R1"
    : >"$U/LOG/PATIO/R1/MES_01.LOG"
    # What they give when all can be read: the forums but PATIO's, and FXYZ's rooms.
    "$ROOMS" --main-folder "$U" forums >"$TMP/all-forums"
    grep -q '^PATIO	R1	' "$TMP/all-forums" || fail "PATIO/R1 is not listed when it can be"
    grep -v '^PATIO' "$TMP/all-forums" >"$TMP/want-forums"
    "$ROOMS" --main-folder "$U" rooms FXYZ >"$TMP/want-rooms"
    chmod 0 "$U/LOG/PATIO"
    as_user "$ROOMS" --main-folder "$U" forums >"$TMP/out" 2>"$TMP/err"
    compare "PATIO cannot be listed" 1 "$TMP/want-forums" "ﾌｫﾙﾀﾞ $U/LOG/PATIO/ は開けません" $?
    as_user "$ROOMS" --main-folder "$U" rooms FXYZ >"$TMP/out" 2>"$TMP/err"
    compare "a forum beside a PATIO that cannot be listed" 0 "$TMP/want-rooms" "" $?
    as_user "$ROOMS" --main-folder "$U" rooms PATIO/R1 >"$TMP/out" 2>"$TMP/err"
    compare "a room of a PATIO that cannot be listed" 1 "" "ﾌｫﾙﾀﾞ $U/LOG/PATIO/ は開けません" $?
    chmod 755 "$U/LOG/PATIO"
    chmod 0 "$U/LOG"
    as_user "$ROOMS" --main-folder "$U" forums >"$TMP/out" 2>"$TMP/err"
    compare "the log folder cannot be listed" 1 "" "ﾌｫﾙﾀﾞ $U/LOG/ は開けません" $?
    chmod 755 "$U/LOG"
    chmod 0 "$U"
    as_user "$ROOMS" --main-folder "$U" folder >"$TMP/out" 2>"$TMP/err"
    compare "the main folder cannot be listed" 1 "" "ﾌｫﾙﾀﾞ $U/ は開けません" $?
    chmod 755 "$U"
else
    echo "skipped: unreadable catalogues (root without setpriv)"
fi

# --- A folder's name may hold C1 controls (CSI, U+009B, is C2 9B in UTF-8), which a UTF-8
# terminal obeys as it obeys ESC [: paths in the lists and in messages show them as '?'.
CSI=$(printf '\302\233')
C1=$TMP/ac${CSI}2J
cp -R "$SAMPLES/aircraft" "$C1"
for mode in utf-8 sjis; do
    "$ROOMS" --encoding "$mode" --main-folder "$C1" forums >"$TMP/out" 2>"$TMP/err"
    if [ $? != 0 ] || grep -q "$CSI" "$TMP/out" || ! grep -q "ac?2J/Log/FTEST/" "$TMP/out"; then
        fail "C1 in a listed path ($mode): $(od -c "$TMP/out" | head -3)"
    else ok; fi
done
for args in "--main-folder $C1/none folder" "--main-folder $C1 rooms NOSUCH" "--log-folder $C1/none forums"; do
    # shellcheck disable=SC2086
    "$ROOMS" $args >"$TMP/out" 2>"$TMP/err"
    if [ $? = 0 ] || [ ! -s "$TMP/err" ] || grep -q "$CSI" "$TMP/err"; then
        fail "C1 in a message ($args): $(od -c "$TMP/err" | head -3)"
    else ok; fi
done

echo "velk-rooms: $passed passed, $failed failed"
[ "$failed" = 0 ]
