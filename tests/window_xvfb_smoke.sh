#!/bin/sh
# The real velk under Xvfb (the xcb platform): it starts and shows its window, with its icon; a
# second start hands its path to the first and ends by itself; SIGTERM closes the window as its
# close box does, and Velk.INI, beside the program, holds the handed path. Then, without a display: a
# start that finds the lock held by a process that takes no paths says so and fails. Last, with
# the runtime folder another user's: the window says once why and meets a second start in a
# private folder under the cache folder instead.
# usage: window_xvfb_smoke.sh VELK LOG
set -u
VELK=$1
LOG=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/bin" "$TMP/run" "$TMP/home"
chmod 700 "$TMP/run"
cp "$VELK" "$TMP/bin/velk"

cat >"$TMP/inner.sh" <<'INNER'
set -u
bin=$1 log=$2
"$bin" -platform xcb &
pid=$!
found=""
for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q 'Tarnel'; then found=1; break; fi
    sleep 0.2
done
[ -n "$found" ] || { echo "FAIL: no window appeared"; kill "$pid"; exit 1; }
# Its icon for the title bar and the task switcher, and the class the desktop entry names.
id=$(xwininfo -root -tree | grep 'Tarnel": ("velk"' | head -n 1 | awk '{print $1}')
xprop -id "$id" _NET_WM_ICON | grep -q "Icon (48 x 48)" ||
    { echo "FAIL: the window has no icon"; kill "$pid"; exit 1; }
xprop -id "$id" WM_CLASS | grep -q '"velk"' || { echo "FAIL: the window's class is not velk"; kill "$pid"; exit 1; }
# A second start ends at once, without a window of its own.
if ! timeout 10 "$bin" -platform xcb "$log"; then echo "FAIL: the second start did not end by itself"; kill "$pid"; exit 1; fi
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "FAIL: velk ended with status $status"; exit 1; }
INNER

XDG_RUNTIME_DIR="$TMP/run" HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" \
    xvfb-run -a -s "-screen 0 1024x768x24" sh "$TMP/inner.sh" "$TMP/bin/velk" "$LOG" || exit 1

ini="$TMP/bin/Velk.INI"
[ -f "$ini" ] || { echo "FAIL: Velk.INI was not written beside the program"; exit 1; }
grep -q "^LOGFILE01=$LOG" "$ini" || { echo "FAIL: the second start's path is not in Velk.INI:"; cat "$ini"; exit 1; }
# The lock held, nothing listening (flock(1) stands in for a copy that lost its socket): after
# its grace the start says so on stderr and ends with status 1, instead of 0 with the paths lost.
mkdir -m 700 "$TMP/run/velk" 2>/dev/null || chmod 700 "$TMP/run/velk"
rm -f "$TMP/run/velk/Dyggr9147.handover"
lock="$TMP/run/velk/Dyggr9147.lock"
sh -c 'exec 9>"$1"; flock 9; exec sleep 30' sh "$lock" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 1 100); do flock -n "$lock" true || break; sleep 0.1; done
XDG_RUNTIME_DIR="$TMP/run" HOME="$TMP/home" timeout 20 "$TMP/bin/velk" -platform offscreen "$LOG" \
    >"$TMP/out" 2>"$TMP/err"
status=$?
kill "$holder" 2>/dev/null
[ "$status" = 1 ] || { echo "FAIL: a start that could not hand its path ended with status $status"; exit 1; }
grep -q "^velk: the running window did not take 1 path(s): no running window answers" "$TMP/err" ||
    { echo "FAIL: the start did not say why:"; cat "$TMP/err"; exit 1; }

# The runtime folder made by another user (nobody; root makes it theirs here, as they would have
# made it themselves): the window says why on stderr (and once in the window), the second start
# hands its path over through the fallback folder and ends quietly.
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: no second local user: the planted runtime folder was not tried"
    echo "2 passed, 0 failed"
    exit 0
fi
rm -rf "$TMP/run/velk"
mkdir -m 700 "$TMP/run/velk"
chown nobody "$TMP/run/velk"
cp "$LOG" "$TMP/handed.log"
cat >"$TMP/planted.sh" <<'INNER'
set -u
bin=$1 log=$2 tmp=$3
"$bin" -platform xcb 2>"$tmp/first.err" &
pid=$!
found=""
for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q 'Tarnel'; then found=1; break; fi
    sleep 0.2
done
[ -n "$found" ] || { echo "FAIL: no window appeared"; kill "$pid"; exit 1; }
timeout 10 "$bin" -platform xcb "$log" 2>"$tmp/second.err" ||
    { echo "FAIL: the second start did not hand its path over"; kill "$pid"; exit 1; }
sleep 1
kill -TERM "$pid"
wait "$pid"
INNER
XDG_RUNTIME_DIR="$TMP/run" HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" \
    xvfb-run -a -s "-screen 0 1024x768x24" sh "$TMP/planted.sh" "$TMP/bin/velk" "$TMP/handed.log" "$TMP" ||
    exit 1
host=$(hostname | tr -c 'A-Za-z0-9._\n-' '_')
# (A sanitizer build may add its own report after them.)
said=$(printf 'velk: %s belongs to another user; the single instance uses %s instead' \
    "$TMP/run/velk" "$TMP/home/.cache/velk/instance-$host")
[ "$(grep -c '^velk: ' "$TMP/first.err")" = 1 ] && grep -qFx "$said" "$TMP/first.err" ||
    { echo "FAIL: the window did not say why once:"; cat "$TMP/first.err"; exit 1; }
! grep -q '^velk: ' "$TMP/second.err" || { echo "FAIL: the second start said:"; cat "$TMP/second.err"; exit 1; }
grep -q "^LOGFILE0[0-9]=$TMP/handed.log" "$ini" || { echo "FAIL: the handed path is not in Velk.INI:"; cat "$ini"; exit 1; }
[ "$(stat -c %a "$TMP/home/.cache/velk/instance-$host")" = 700 ] || { echo "FAIL: the fallback folder is not 0700"; exit 1; }
echo "3 passed, 0 failed"
