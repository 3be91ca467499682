/*
 * Helpers for comparing folder trees: a running block hash, the paths that differ between two
 * snapshots, and bytes escaped for messages.
 */
#include "support/tree_snapshot.h"

#include <algorithm>
#include <cstring>

namespace quill::test {

uint64_t HashBlock(uint64_t hash, uint64_t* words, size_t bytes) {
  // The words buffer must have room up to the next multiple of 8 bytes: the tail is zeroed, so 13
  // bytes hash as two words, and the length is folded in after.
  std::memset(reinterpret_cast<char*>(words) + bytes, 0, (8 - bytes % 8) % 8);
  for (const uint64_t* word = words; word != words + (bytes + 7) / 8; ++word) {
    hash = (hash ^ *word) * 0x100000001b3ull;
    hash ^= hash >> 29;
  }
  return (hash ^ bytes) * 0x100000001b3ull;
}

std::vector<std::string> ChangedPaths(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> changed;
  // Collects paths gone or changed, then paths new in after; sorted, each path once.
  for (const auto& [path, entry] : before) {
    const auto now = after.find(path);
    if (now == after.end() || !(now->second == entry)) changed.push_back(path);
  }
  for (const auto& [path, entry] : after) {
    if (!before.contains(path)) changed.push_back(path);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

std::string Printable(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Backslash is escaped too, so \x always starts an escape.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

}  // namespace quill::test
