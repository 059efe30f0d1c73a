#!/bin/sh
# The real file dialogs under Xvfb (the xcb platform), with a home folder of the test's own.
# usage: window_dialogs_xvfb.sh "TESTS [FUNCTION...]" (the Qt Test program, and which of its
# functions to run: all without)
set -u
TESTS=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/run" "$TMP/home"
chmod 700 "$TMP/run"
# A window manager frames the windows (openbox: its maximised frame drops the borders), so the
# window's place and size are tried as a desktop sets them.
cat >"$TMP/inner.sh" <<'INNER'
if command -v openbox >/dev/null 2>&1; then
    openbox --config-file /dev/null >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 1 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    export VELK_WINDOW_MANAGER=openbox
fi
"$@"
status=$?
[ -n "${wm:-}" ] && kill "$wm"
exit $status
INNER
XDG_RUNTIME_DIR="$TMP/run" HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" \
    QT_QPA_PLATFORM=xcb QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-120000} \
    xvfb-run -a -s "-screen 0 1024x768x24" sh "$TMP/inner.sh" $TESTS
