#pragma once
// The order in which a folder's entries are listed and an index names them:
// the order a person looks for names in. Numbers compare by their value,
// whether written in digits (ASCII or full-width) or in Chinese numerals
// ("第2章" before "第10章", "第二章" before "第十章", "第9章" before "第十章",
// "p9.jpg" before "p10.jpg"); every other byte compares as it stands with A-Z
// folded to a-z, and meets a number as an ASCII digit would. Names equal that
// way (such as "p01" and "p1", "第10章" and "第十章", or "a" and "A") are
// then ordered by their folded bytes, and last by their bytes, so the order
// is total and the same on every run. Names are UTF-8 (WTF-8 on Windows);
// bytes that are not simply compare as bytes.

#include <string>
#include <string_view>

#include "platform/text.h"

namespace quill {

// The first step alone: negative, 0 or positive. Folding is done here, so the
// arguments may be folded already or not.
int NaturalCompare(std::string_view a, std::string_view b);

// The first step as a key made once per name: the keys of two names, compared
// as bytes (a key that begins a longer one first), are in the order
// NaturalCompare gives the names. A sort that compares keys parses no numbers
// in any comparison.
void AppendNaturalKey(std::string& key, std::string_view name);

// The whole order on two names in the system's bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// The same order on two names as the tool's text (compared as the bytes they
// stand for on the system).
bool NaturalLess(TextView a, TextView b);

}  // namespace quill
