#!/bin/sh
# Whole-process time and peak memory of `t740ctl --simulate info`, with
# hyperfine and GNU time. Usage: bench/cli/start.sh [BUILD_DIR]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
CTL="$BUILD/bin/t740ctl"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -m 700 "$TMP/run"
export HOME="$TMP" XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" \
    XDG_RUNTIME_DIR="$TMP/run" LC_ALL=C T740LMX_SIM=socket=off

hyperfine --warmup 5 --runs 100 --shell=none "$CTL --simulate info"
/usr/bin/time -v "$CTL" --simulate info 2>&1 >/dev/null |
    grep -E 'Elapsed|Maximum resident'
