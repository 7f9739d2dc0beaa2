#!/usr/bin/env bash
# The messages' catalogue (tools/findings/po): gettext's own check of each file, the table the
# build embeds made from these files and nothing else, and a catalogue that says something else
# than its files (an entry only in English, a translation that lost a value...) refused by the
# generator with the file, line and id, and nothing written; a third language's file, built
# into the messages and said. About 3 s on one core, nearly all of it compiling the messages.
# usage: catalogue.sh SOURCE_DIR GENCATALOGUE EMBEDDED_TABLE CXX
set -euo pipefail
src=$1
gen=$2
embedded=$3
cxx=$4
po=$src/tools/findings/po

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# msgfmt --check: headers, escapes, no entry twice; not a word on standard error.
files=("$po/messages.pot")
for f in "$po"/*.po; do files+=("$f"); done
[ ${#files[@]} -ge 2 ] || Fail "no language file in $po"
for f in "${files[@]}"; do
  status=0
  msgfmt --check -o /dev/null "$f" 2>"$work/msgfmt.err" || status=$?
  [ "$status" -eq 0 ] && [ ! -s "$work/msgfmt.err" ] || Fail "msgfmt --check $f: status $status, $(head -c 2000 "$work/msgfmt.err")"
done
# French is in ISO-8859-1, as its header says.
grep -q '^"Content-Type: text/plain; charset=ISO-8859-1\\n"$' "$po/fr.po" || Fail "fr.po does not declare ISO-8859-1"
if iconv -f UTF-8 -t UTF-8 "$po/fr.po" >/dev/null 2>&1; then Fail "fr.po reads as UTF-8: not Latin-1"; fi

# The table the build compiled is the one these files make.
"$gen" "$work/now.inc" "${files[@]}" || Fail "gencatalogue refuses the catalogue itself"
cmp -s "$work/now.inc" "$embedded" || Fail "the embedded table $embedded is not the one $po makes: build again"

# Planted faults, each in a copy of the catalogue: NAME, the file it is planted in, a sed
# script, what the refusal says.
faults=(
  "only-in-English|fr.po|/^msgctxt \"page.title\"$/,/^msgstr/d|fr.po: \"page.title\" missing"
  "a-value-missing|fr.po|s/^msgstr \"V\xE9rification des exercices de {folder}\"$/msgstr \"V\xE9rification des exercices\"/|fr.po:[0-9]*: \"page.title\": its marks"
  "English-changed-alone|messages.pot|s/^msgid \"Check of the exercises in {folder}\"$/msgid \"Check of {folder}\"/|fr.po:[0-9]*: \"page.title\": translates another English"
  "fuzzy|fr.po|s/^msgctxt \"page.title\"$/#, fuzzy\n&/|fr.po:[0-9]*: \"page.title\": fuzzy"
  "untranslated|fr.po|s/^msgstr \"V\xE9rification des exercices de {folder}\"$/msgstr \"\"/|fr.po:[0-9]*: \"page.title\": not translated"
  "unknown-id|fr.po|\$a\\\\nmsgctxt \"no.such\"\nmsgid \"x\"\nmsgstr \"x\"|fr.po:[0-9]*: \"no.such\": not in"
  "twice|fr.po|\$a\\\\nmsgctxt \"page.title\"\nmsgid \"Check of the exercises in {folder}\"\nmsgstr \"V\xE9rification de {folder}\"|fr.po:[0-9]*: \"page.title\": twice"
  "other-charset|fr.po|s/charset=ISO-8859-1/charset=KOI8-R/|fr.po:[0-9]*: charset \"KOI8-R\""
  "bad-escape|fr.po|s/^msgstr \"r\xE9ussis\"$/msgstr \"r\\\\q\"/|fr.po:[0-9]*: not a line"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r name file script says <<<"$fault"
  rm -rf "$work/po" "$work/out.inc"
  cp -r "$po" "$work/po"
  LC_ALL=C sed -i "$script" "$work/po/$file"
  if cmp -s "$po/$file" "$work/po/$file"; then Fail "$name: not planted"; continue; fi
  status=0
  "$gen" "$work/out.inc" "$work/po/messages.pot" "$work/po"/*.po 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || Fail "$name: status $status, not 1"
  [ ! -e "$work/out.inc" ] || Fail "$name: a table was written"
  LC_ALL=C grep -q -- "$says" "$work/err" || Fail "$name: the refusal does not say /$says/: $(head -c 500 "$work/err")"
done

# Another language is one more file: a copy of fr.po saying another language, "xx", with one
# sentence of its own. The messages built with it say that sentence in "xx", which a name
# or a locale of that language selects, and French and English as before.
rm -rf "$work/po" "$work/out.inc"
cp -r "$po" "$work/po"
LC_ALL=C sed -e 's/^"Language: fr\\n"$/"Language: xx\\n"/' \
  -e 's/^msgstr "V\xE9rification des exercices de {folder}"$/msgstr "Xx {folder}"/' "$po/fr.po" >"$work/po/xx.po"
mkdir "$work/xx"
if "$gen" "$work/xx/catalogue.inc" "$work/po/messages.pot" "$work/po/fr.po" "$work/po/xx.po"; then
  grep -q '^const char\* const catalogueLanguages\[\] = {"en", "fr", "xx", };$' "$work/xx/catalogue.inc" ||
    Fail "a third language: $(grep catalogueLanguages "$work/xx/catalogue.inc")"
  cat >"$work/xx/main.cpp" <<'CPP'
#include <cstdlib>
#include <iostream>
#include "messages.h"
int main()
{
    using namespace messages;
    const Lang xx = Parse("xx");
    std::cout << Say("page.title", {{"folder", "d"}}, xx) << "|" << Say("page.title", {{"folder", "d"}}, Parse("fr"))
              << "|" << Say("page.title", {{"folder", "d"}}, Lang::En) << "|" << (Parse("xx_YY.UTF-8") == xx);
    setenv("LANG", "xx_YY.UTF-8", 1);
    std::cout << (FromEnvironment() == xx) << (xx != Lang::Fr && xx != Lang::En) << "|" << Languages().size() << "\n";
}
CPP
  if "$cxx" -std=c++17 -I"$src/tools/findings" -I"$work/xx" -o "$work/xx/say" "$work/xx/main.cpp" \
      "$src/tools/findings/messages.cpp" "$src/tools/findings/po.cpp" 2>"$work/xx/cc.err"; then
    said=$("$work/xx/say")
    [ "$said" = "Xx d|V$(printf '\xC3\xA9')rification des exercices de d|Check of the exercises in d|111|3" ] ||
      Fail "a third language says: $said"
  else
    Fail "the messages do not build with a third language: $(head -c 2000 "$work/xx/cc.err")"
  fi
else
  Fail "a third language's file is refused"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "catalogue: all cases passed"
