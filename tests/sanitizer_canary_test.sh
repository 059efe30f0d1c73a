#!/bin/sh
# The sanitizer build must turn a report into a failure: runs the canary with one fault and
# expects a non-zero status, the sanitizer's report and nothing after it.
# usage: sanitizer_canary_test.sh PATH/TO/sanitizer_canary FAULT REPORT_TEXT
set -u
out=$("$1" "$2" 2>&1)
status=$?
if [ "$status" -eq 0 ] || ! printf '%s' "$out" | grep -q "$3" || printf '%s' "$out" | grep -q "no report"; then
    printf 'FAIL %s: status %s\n%s\n' "$2" "$status" "$out"
    exit 1
fi
echo "$2: reported and stopped (status $status)"
