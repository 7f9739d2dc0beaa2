#!/usr/bin/env bash
# docs/phase-times.md names, in its table per phase, the phases the harness records now: the
# page is stale when a test process writes a phase it does not show, or it shows one no longer
# written. The names are those a real test process writes (one cheap test of the harness's
# own, run with GX42_PHASES_DIR: under a second); the figures themselves are never checked.
#   phase_times.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
page=$1/docs/phase-times.md
build=$2
[ -f "$page" ] || { echo "FAILED: no $page; scripts/phase-times writes it" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
GX42_PHASES_DIR=$work/phases "$build/tests/harness_test" --gtest_filter=TraceReader.ReadsOnlyTheLinesThatEnd >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; echo "FAILED: the harness's own test did not pass" >&2; exit 1; }
files=("$work"/phases/*/phases.tsv)
[ -f "${files[0]}" ] || { echo "FAILED: the harness wrote no phases.tsv under GX42_PHASES_DIR" >&2; exit 1; }
cut -f1 "${files[0]}" | sort -u >"$work/recorded"
sed -n '/^## Per phase/,/^## /p' "$page" | sed -n -E 's/^\| `([^`]+)` \|.*$/\1/p' | sort -u >"$work/shown"
failures=0
while read -r p; do
  echo "FAILED: the harness records the phase $p, which $page does not show; run scripts/phase-times" >&2
  failures=$((failures + 1))
done < <(comm -23 "$work/recorded" "$work/shown")
while read -r p; do
  echo "FAILED: $page shows the phase $p, which the harness no longer records; run scripts/phase-times" >&2
  failures=$((failures + 1))
done < <(comm -13 "$work/recorded" "$work/shown")
[ "$failures" -eq 0 ] || exit 1
echo "docs/phase-times.md shows every phase the harness records: $(tr '\n' ' ' <"$work/recorded")"
