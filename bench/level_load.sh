#!/usr/bin/env bash
# The level-load benchmark through wexla.dll's exports under Wine: builds
# level_load_bench in the Windows tree that can run here (build/win where
# 32-bit code runs, else the x86_64 twin build/win64) and runs it. The
# content (about 4,000 files, 107 MiB, loose and packed twice) is made once
# in build/level-load; --clean deletes it afterwards. A DLL given as a Unix
# path (an earlier build, for a before column) is loaded instead of this
# tree's.
#   bench/level_load.sh [--clean] [rounds] [wexla.dll]
set -euo pipefail
cd "$(dirname "$0")/.."
clean=0
if [[ "${1:-}" == "--clean" ]]; then clean=1; shift; fi
rounds="${1:-9}"
dll="wexla.dll"
if [[ -n "${2:-}" ]]; then dll="Z:$(realpath "$2" | tr / '\\')"; fi
if scripts/can-run-win32.sh >/dev/null 2>&1; then tree=win; else tree=win64; fi
WEXLA_QUIET_BUILD=1 scripts/build.sh "$tree"
cmake --build "build/$tree" -j2 --target level_load_bench >/dev/null
work="$(pwd)/build/level-load"
mkdir -p "$work"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# Wine sees the work folder through its drive for the root of the file system.
"build/$tree/wine-run.sh" "build/$tree/bin/level_load_bench.exe" "Z:${work//\//\\}" "$rounds" "$dll"
if [[ $clean == 1 ]]; then rm -rf "$work"; fi
