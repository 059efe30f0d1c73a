#!/bin/sh
# The window's run against velk-tally on a generated log, offscreen, and the log list's updates.
#
# usage: bench/bench_window.sh [BUILD_DIR] [MEGABYTES] [ROUNDS]   (defaults: build, 200, 5)
#
# Builds velk-bench-window, velk-tally and velk-gen-log in BUILD_DIR, writes the log once into
# BUILD_DIR/bench-data (never into the tree), and runs velk-bench-window there with the page
# cache warm. Prints the core count and load average, since others may be using the cores.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-200}
ROUNDS=${3:-5}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target velk-bench-window velk-tally velk-gen-log >/dev/null
mkdir -p "$BUILD/bench-data"
LOG=$BUILD/bench-data/tally-$MB.log
[ -s "$LOG" ] || "$BUILD/bench/velk-gen-log" "$LOG" "$MB"
cat "$LOG" >/dev/null
echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/velk-bench-window" "$BUILD/cli/velk-tally" "$LOG" "$ROUNDS"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
