#!/bin/sh
# The real file dialogs under Xvfb (the xcb platform), with a home folder of the test's own.
# usage: window_dialogs_xvfb.sh DIALOG_TESTS
set -u
TESTS=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/run" "$TMP/home"
chmod 700 "$TMP/run"
XDG_RUNTIME_DIR="$TMP/run" HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" \
    QT_QPA_PLATFORM=xcb QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-120000} xvfb-run -a -s "-screen 0 1024x768x24" "$TESTS"
