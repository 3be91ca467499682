#include "platform/temporary_name.h"

#include <charconv>
#include <chrono>
#include <random>

namespace quill {
namespace {

constexpr std::string_view kTemporaryPrefix = ".quillmere-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr size_t kRandomDigits = 16;

// A different 64-bit value for each name this process makes: a random start,
// then a counter mixed so that names do not follow one another.
uint64_t NextRandom() {
  static uint64_t state = []() -> uint64_t {
    try {
      std::random_device device;
      return uint64_t{device()} << 32 ^ device();
    } catch (...) {
      // No source of randomness: the clock and the process number still
      // make names that no other process makes at the same moment.
      const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      return now * 0x9E3779B97F4A7C15ULL ^ ThisProcess();
    }
  }();
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

std::string TemporaryName() {
  static const char kHex[] = "0123456789abcdef";
  std::string name(kTemporaryPrefix);
  name += std::to_string(ThisProcess());
  name += '-';
  uint64_t random = NextRandom();
  for (size_t i = 0; i < kRandomDigits; ++i, random >>= 4) name += kHex[random & 15];
  name += kTemporarySuffix;
  return name;
}

std::optional<uint64_t> WriterOf(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomDigits) return std::nullopt;
  for (const char c : name.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  uint64_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  if (ec != std::errc() || end != name.data() + dash || pid == 0) return std::nullopt;
  return pid;
}

}  // namespace quill
