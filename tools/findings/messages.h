// The sentences of the checker, in English and in French: one catalogue (po/messages.pot, the
// English, and po/fr.po, embedded by the build) read by the tests, which say their failures with it, and by the report, which renders what the tests
// recorded in the reader's language. A message is a template whose {name} marks take values;
// "{?name}...{/}" is kept only when the value `name` is not empty. A value "@id" is the word
// `id` of the table; {Name} puts it with a capital, to begin a sentence. A value may also hold
// phrases of the table with values of their own (Phrase below), e.g. the name a test gives a
// probed point, "{{point.cube-face|face=+X|at=(1, 0.5, -0.5)}}": each is said in the reader's
// language wherever the value is shown, so that no test writes a word of either language.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace messages {

// A language of the catalogue: English, French, and from 2 on its other languages in the
// order of their files.
enum class Lang { En, Fr };

using Values = std::vector<std::pair<std::string, std::string>>;

// The language of the locale (LC_ALL, LC_MESSAGES, LANG, in that order) when the catalogue
// has it, else English.
Lang FromEnvironment();
// "fr", "en" or another language of the catalogue (anything else: the environment's).
Lang Parse(const std::string& name);

// The message `id` with its values put in, as UTF-8. Values are UTF-8 already, except those
// whose name ends in "_bytes": what a program printed, shown readable (Latin-1 as the
// programs write, \xNN for control bytes), with no word or phrase of the table said in it
// (but in "note_bytes", a test's note, which may quote a program). Values whose name ends in
// "_said" are sentences said already, put in as they are.
std::string Say(const std::string& id, const Values& values, Lang lang);
// A message without values (the words of the page).
std::string Word(const std::string& id, Lang lang);
bool Known(const std::string& id);
// Every id of the table, in its order.
std::vector<std::string> Ids();
// The {name} marks of message `id` in one language, sorted, without repeats.
std::vector<std::string> Marks(const std::string& id, Lang lang);
// Message `id` in one language as the catalogue holds it, marks and all ("" if unknown).
std::string Template(const std::string& id, Lang lang);
// The catalogue's languages ("en", "fr", ...), English first.
std::vector<std::string> Languages();

// Message `id` with its values as one value of another message or a test's label:
// "{{id|name=value|...}}". Values may hold phrases themselves and "@id" words; they must not
// hold "|" or unbalanced "{{" "}}".
std::string Phrase(const std::string& id, const Values& values = {});
// A text as a reader sees it: its phrases said in `lang` (unknown ones left as they are) and,
// when it is a whole "@id" word, that word. With `bytes`, the rest is what a program printed,
// made readable (Readable).
std::string Text(const std::string& s, Lang lang, bool bytes = false);
// The id of the phrase a text begins with, or "".
std::string PhraseId(const std::string& s);
// The ids of every phrase and "@id" word a text holds, nested ones too.
std::vector<std::string> PhraseIds(const std::string& s);
// A behaviour's name as a test gives it ("help text"), in the reader's language.
std::string Behaviour(const std::string& name, Lang lang);

// A number alone ("0.05", "-2.5") as a sentence of `lang` writes it: with a decimal comma in
// French; anything else as it is.
std::string Number(const std::string& s, Lang lang);

// Bytes a program wrote, made readable: Latin-1 to UTF-8, control bytes as \xNN.
std::string Readable(const std::string& bytes);

}  // namespace messages
