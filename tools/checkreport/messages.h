// The sentences of the checker, in English and in French: one table (messages.cpp) read by the
// tests, which say their failures with it, and by the report, which renders what the tests
// recorded in the reader's language. A message is a template whose {name} marks take values;
// "{?name}...{/}" is kept only when the value `name` is not empty. A value "@id" is the word
// `id` of the table; {Name} puts it with a capital, to begin a sentence.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace messages {

enum class Lang { En, Fr };

using Values = std::vector<std::pair<std::string, std::string>>;

// French when the locale (LC_ALL, LC_MESSAGES, LANG, in that order) is a French one.
Lang FromEnvironment();
// "fr" or "en" (anything else: the environment's).
Lang Parse(const std::string& name);

// The message `id` with its values put in, as UTF-8. Values are UTF-8 already, except those
// whose name ends in "_bytes": what a program printed, shown readable (Latin-1 as the
// programs write, \xNN for control bytes).
std::string Say(const std::string& id, const Values& values, Lang lang);
// A message without values (the words of the page).
std::string Word(const std::string& id, Lang lang);
bool Known(const std::string& id);
// A behaviour's name as a test gives it ("help text"), in the reader's language.
std::string Behaviour(const std::string& name, Lang lang);

// Bytes a program wrote, made readable: Latin-1 to UTF-8, control bytes as \xNN.
std::string Readable(const std::string& bytes);

}  // namespace messages
