#!/usr/bin/env bash
# docs/suite-times.md counts, for each ctest label, the tests it measured: the page is stale
# when the suite has other tests now, or labels it does not show. The times themselves are
# never checked.
#   suite_times.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
page=$1/docs/suite-times.md
build=$2
[ -f "$page" ] || { echo "FAILED: no $page; scripts/suite-times writes it" >&2; exit 1; }
failures=0
labels=$(cd "$build" && ctest --print-labels | sed -n 's/^  //p')
for label in $labels; do
  now=$(cd "$build" && ctest -N -L "^$label\$" | sed -n 's/^Total Tests: //p')
  row=$(grep -F "| \`$label\` |" "$page" || true)
  if [ -z "$row" ]; then
    echo "FAILED: $page has no row for the label $label ($now tests); run scripts/suite-times" >&2
    failures=$((failures + 1))
    continue
  fi
  measured=$(sed -E 's/^[^(]*\(([0-9]+)\).*$/\1/' <<<"$row")
  if [ "$measured" != "$now" ]; then
    echo "FAILED: $page measured $measured tests labelled $label, the suite has $now; run scripts/suite-times" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "docs/suite-times.md counts the tests of every label: $(echo $labels)"
