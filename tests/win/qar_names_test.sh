#!/usr/bin/env bash
# Names outside ASCII in qar (the host tool) and qar.exe (under Wine): both
# pack the same folder into the same bytes, list the same names in UTF-8,
# and extract each other's archives with identical names; qar.exe also takes
# its folders and archives under such names. Letter case is folded for ASCII
# letters only.
# Usage: qar_names_test.sh HOST_QAR WINE_RUN QAR_EXE WORK_DIR
# Exits with 77 (skipped) when the host tool has not been built.
set -euo pipefail
host="$1" run="$2" qar="$3" work="$4"
[ -x "$host" ] || { echo "the host qar ($host) is not built: skipped" >&2; exit 77; }
rm -rf "$work" && mkdir -p "$work"
work="$(cd "$work" && pwd)"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; } # Wine's Z: is the root folder

src="$work/src Größe"
mkdir -p "$src/Größe" "$src/Ærø/日本語" "$src/ümlaut dir"
printf 'groesse' > "$src/Größe/größe.txt"
printf 'aero' > "$src/Ærø/日本語/日本語.bin"
printf 'umlaut' > "$src/ümlaut dir/x.txt"
printf 'plain' > "$src/readme.txt"
# Stored lower-cased, ASCII letters only ("Größe" becomes "größe", "Ærø"
# stays), and listed sorted by bytes.
expected="$(printf '%s\n' 'größe/größe.txt' 'readme.txt' 'Ærø/日本語/日本語.bin' 'ümlaut dir/x.txt' | LC_ALL=C sort)"

fail=0
check() { # description command...
  local what="$1"; shift
  if "$@"; then echo "ok: $what" >&2; else echo "FAIL: $what" >&2; fail=1; fi
}
q() { "$run" "$qar" "$@"; }
names() { cut -f1 | tr -d '\r' | LC_ALL=C sort; }

mkdir -p "$work/host" "$work/win 日本語"
"$host" pack "$src" "$work/host/pak" >/dev/null
check "qar.exe packs a folder named outside ASCII into a folder named so" \
  q pack "$(winpath "$src")" "$(winpath "$work/win 日本語/pak")"
check "both tools write the same directory file" cmp "$work/host/pak_dir.qar" "$work/win 日本語/pak_dir.qar"
check "both tools write the same chunk file" cmp "$work/host/pak_000.qar" "$work/win 日本語/pak_000.qar"

check "qar.exe lists the host tool's names in UTF-8" \
  test "$(q list "$(winpath "$work/host/pak")" | names)" = "$expected"
check "qar lists qar.exe's names in UTF-8" test "$("$host" list "$work/win 日本語/pak" | names)" = "$expected"

check "qar.exe extracts the host tool's archive" q extract "$(winpath "$work/host/pak")" "$(winpath "$work/out win")"
check "qar extracts qar.exe's archive" "$host" extract "$work/win 日本語/pak" "$work/out host"
# The source tree as the archive names it.
cp -r "$src" "$work/lowered" && mv "$work/lowered/Größe" "$work/lowered/größe"
check "qar.exe's extraction has the same names and bytes" diff -r "$work/lowered" "$work/out win"
check "qar's extraction has the same names and bytes" diff -r "$work/lowered" "$work/out host"

check "qar.exe cat folds ASCII letters only" \
  test "$(q cat "$(winpath "$work/host/pak")" 'GRößE/GRößE.TXT')" = groesse
set +e
q cat "$(winpath "$work/host/pak")" 'grÖße/größe.txt' >/dev/null 2>&1; status=$?
set -e
check "qar.exe cat of a name differing in a non-ASCII letter's case finds nothing" test "$status" = 1
check "qar.exe verify of its archive by its directory file" q verify "$(winpath "$work/win 日本語/pak_dir.qar")"
check "qar verify of qar.exe's archive" "$host" verify "$work/win 日本語/pak" >/dev/null

exit $fail
