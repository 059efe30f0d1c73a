// Literals a pattern's matches contain: the text a search can look for with a plain substring
// search before it runs the automaton on a line, so that the lines without them cost one fast
// scan. Read from the pattern's text conservatively: each top-level alternative's leading run of
// plain characters (after a ^ at its head), less a last character that * or ? makes optional.
// Where some alternative has no such run (it begins with a group, a class, a dot or an escape),
// nothing can be told and the list is empty. Dictionary expansion is not applied: the literals
// hold for a pattern read without the dictionaries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every match of cp932Pattern holds one of the literals (CP932 bytes), or the list is empty.
std::vector<std::string> RequiredLiterals(std::string_view cp932Pattern);
