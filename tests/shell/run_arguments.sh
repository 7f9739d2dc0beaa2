#!/usr/bin/env bash
# scripts/run's own arguments: help and usage errors, which end the script before it builds
# anything. The script runs from a copy of itself beside the exercises' sources and nothing
# else, so a case that wrongly went on to build fails here instead of touching a build.
# usage: run_arguments.sh SOURCE_DIR
set -euo pipefail
src=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts"
cp "$src/scripts/run" "$src/scripts/lib.sh" "$work/tree/scripts/"
cp "$src/exercises.txt" "$work/tree/"
while read -r exo _; do
  case "$exo" in ''|'#'*) continue ;; esac
  mkdir "$work/tree/$exo"
  cp "$src/$exo/main.cpp" "$work/tree/$exo/main.cpp"
done <"$src/exercises.txt"
touch "$work/a file"
run="$work/tree/scripts/run"
failures=0

Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Help: status 0, the usage line first on standard output, nothing on standard error.
for option in -h --help; do
  status=0
  bash "$run" "$option" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || Fail "scripts/run $option: status $status, not 0"
  [ ! -s "$work/err" ] || Fail "scripts/run $option wrote to standard error: $(cat "$work/err")"
  first=$(head -n 1 "$work/out")
  [ "$first" = "usage: scripts/run [--dir FOLDER] [exo1 ... exo9 [PROGRAM ARGUMENT...]]" ] ||
    Fail "scripts/run $option: first line '$first'"
  grep -q -- '--dir FOLDER' "$work/out" || Fail "scripts/run $option does not explain --dir"
done

# Usage errors (arguments separated by |): status 2, nothing on standard output, one line on
# standard error that names the script.
cases=(
  "exo10"
  "exo0"
  "exo1x"
  "paint"
  "--bogus|exo1"
  "--dir"
  "--dir|$work/nowhere|exo8"
  "--dir|$work/a file|exo8"
  "--dir=|exo8"
  "--dir=$work/nowhere"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -a args <<<"$c"
  status=0
  bash "$run" "${args[@]}" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || Fail "scripts/run $c: status $status, not 2 ($(head -c 300 "$work/err"))"
  [ ! -s "$work/out" ] || Fail "scripts/run $c wrote to standard output"
  lines=$(wc -l <"$work/err")
  [ "$lines" -eq 1 ] || Fail "scripts/run $c: $lines lines on standard error, not 1"
  grep -q '^scripts/run: ' "$work/err" || Fail "scripts/run $c: '$(cat "$work/err")'"
done

[ "$failures" -eq 0 ] || exit 1
echo "scripts/run: help and ${#cases[@]} usage errors behave"
