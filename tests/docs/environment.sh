#!/usr/bin/env bash
# The table of environment variables in docs/maintaining.md names each GX42_* and GRAB_*
# variable that the tooling reads, and no other: a read is getenv("NAME") in C++ sources,
# $NAME or ${NAME...} in the scripts and the shell tests, $ENV{NAME} in CMake, perl or python.
# Reads only the tree's own text: well under a second.
#   environment.sh SOURCE_DIR
set -euo pipefail
top=$1
page=$top/docs/maintaining.md
[ -f "$page" ] || { echo "FAILED: no $page" >&2; exit 1; }
cd "$top"
names='(GX42|GRAB)_[A-Z0-9_]*[A-Z0-9]'

# Who reads each name, one "NAME FILE" a line.
read=$(
  {
    grep -rEo --include='*.cpp' --include='*.h' --include='*.c' "getenv\(\"$names\"\)" tools tests || true
    # Every file of scripts/ and .ci/, and the tests' .sh files but this one, whose words
    # name variables it reads nowhere. CMake's own variables are no environment, so the
    # CMakeLists.txt files count for $ENV{} alone.
    find scripts .ci tests -type f \( -path 'scripts/*' -o -path '.ci/*' -o -name '*.sh' \) \
      ! -path tests/docs/environment.sh -print0 2>/dev/null | xargs -0 grep -Eo "\\\$\{?$names" || true
    grep -rEo "\\\$ENV\{$names\}|environ(\.get\(|\[)['\"]$names" scripts tools tests .ci CMakeLists.txt || true
  } | sed -E "s/^([^:]*):.*[^A-Z0-9_]($names).*\$/\2 \1/" | sort -u
)
[ -n "$read" ] || { echo "FAILED: found no variable read in the tree: the search is broken" >&2; exit 1; }
read_names=$(cut -d' ' -f1 <<<"$read" | sort -u)

# Documented: the first column of the table's rows, one name or several ("`A`, `B`").
documented=$(sed -n '/^## Environment variables/,/^## [^E]/p' "$page" | grep -E '^\| `' | cut -d'|' -f2 |
  grep -Eo "\`$names\`" | tr -d '`' | sort -u)
[ -n "$documented" ] || { echo "FAILED: $page has no table under \"## Environment variables\"" >&2; exit 1; }

failures=0
for n in $(comm -23 <(echo "$read_names") <(echo "$documented")); do
  echo "FAILED: $n is read by $(awk -v n="$n" '$1 == n { printf "%s ", $2 }' <<<"$read")but missing from the table of $page" >&2
  failures=$((failures + 1))
done
for n in $(comm -13 <(echo "$read_names") <(echo "$documented")); do
  echo "FAILED: $page documents $n, which nothing in the tree reads" >&2
  failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "the $(wc -l <<<"$read_names") variables read are documented: $(echo $read_names)"
