#!/usr/bin/env bash
# Where the time goes: runs a program of the release build under perf (Debian
# linux-perf, installed when missing) and prints its hottest functions, then
# the share of each thread and library. Profile before optimising.
#
# Usage: scripts/profile.sh PROGRAM [ARGS...]
#   PROGRAM is a path below build/release, e.g.
#   scripts/profile.sh bench/bench_roundtrip 2000
#   scripts/profile.sh bench/bench_ftd --benchmark_filter=ParseCompressed/DepthMarketData
set -euo pipefail
program="${1:?usage: scripts/profile.sh PROGRAM [ARGS...]}"
shift
cd "$(dirname "$0")/.."

scripts/install-deps.sh linux-perf > /dev/null
cmake --preset release > /dev/null
cmake --build --preset release > /dev/null
build=build/release
data="$build/perf-$(basename "$program").data"
perf record -q -g -o "$data" -- "$build/$program" "$@" > /dev/null 2>&1
echo "== hottest functions (self time)"
perf report -i "$data" --stdio --no-children --percent-limit 1 -g none 2>/dev/null | grep -v -e '^#' -e '^$'
echo "== by library"
perf report -i "$data" --stdio --no-children --sort dso --percent-limit 1 -g none 2>/dev/null | grep -v -e '^#' -e '^$'
echo "== raw data: $data (perf report -i $data)"
