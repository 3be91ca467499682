#pragma once
// The names of replacements being written: hidden (a leading "."), so that no
// listing collects them, with the writer's process number and a random part,
// ".quillmere-<pid>-<16 hex digits>.tmp". A later run can tell from the name
// alone which process left a file behind.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// A fresh name for this process; two calls never give the same name.
std::string TemporaryName();

// The process number in a name of that form, or none for any other name.
std::optional<uint64_t> WriterOf(std::string_view name);

// This process's number, as the system counts them.
uint64_t ThisProcess();

}  // namespace quill
