// The Chinese encodings of texts without a mark: the decoders, and how well
// detection reads samples of public-domain text in each encoding, printed as
// a table and held to its goals.

#include "codec/chinese.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/chinese_corpus.h"
#include "picture/picture_fixtures.h"
#include "platform/codepage.h"
#include "platform/utf.h"

namespace quill {
namespace {

using Bytes = std::string;
using Points = std::u32string;

Points PointsOf(std::string_view utf8) {
  Points out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t count = utf::DecodeStrict(p + i, utf8.size() - i, cp);
    out.push_back(count == 0 ? U'?' : cp);
    i += count == 0 ? 1 : count;
  }
  return out;
}

Text UnitsOf(const Points& points) {
  Text out;
  for (const char32_t cp : points) utf::PutUnits(cp, [&out](char16_t u) { out.push_back(u); });
  return out;
}

// The bytes of one character in each encoding, nullopt where it has none:
// inverses of the decoders' own tables.
std::optional<Bytes> GbkOf(char32_t cp) {
  if (cp < 0x80) return Bytes(1, static_cast<char>(cp));
  if (cp >= 0x10000 || cp == 0x20AC) return std::nullopt;
  const uint16_t code = AnsiBytesTable()[cp];
  if (code < 0x100) return std::nullopt;
  return Bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::optional<Bytes> Gb18030Of(char32_t cp) {
  if (auto two = GbkOf(cp)) return two;
  static const std::map<char32_t, uint32_t> fours = [] {
    std::map<char32_t, uint32_t> m;
    for (uint32_t p = 0; p < 39420; ++p) {
      const unsigned char b[4] = {
          static_cast<unsigned char>(0x81 + p / 12600), static_cast<unsigned char>(0x30 + p / 1260 % 10),
          static_cast<unsigned char>(0x81 + p / 10 % 126), static_cast<unsigned char>(0x30 + p % 10)};
      if (const char32_t c = Gb18030FourByte(b); c != 0) m.emplace(c, p);
    }
    return m;
  }();
  uint32_t pointer = 0;
  if (cp >= 0x10000) {
    pointer = 189000 + (cp - 0x10000);
  } else if (const auto it = fours.find(cp); it != fours.end()) {
    pointer = it->second;
  } else {
    return std::nullopt;
  }
  return Bytes{static_cast<char>(0x81 + pointer / 12600), static_cast<char>(0x30 + pointer / 1260 % 10),
               static_cast<char>(0x81 + pointer / 10 % 126), static_cast<char>(0x30 + pointer % 10)};
}

std::optional<Bytes> Big5Of(char32_t cp) {
  static const std::map<char32_t, uint16_t> pairs = [] {
    std::map<char32_t, uint16_t> m;
    // Big5 proper first, then the Hong Kong additions below it.
    for (const auto& [from, to] : {std::pair{0xA1u, 0xFEu}, std::pair{0x81u, 0xA0u}}) {
      for (unsigned lead = from; lead <= to; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
          const uint32_t e = Big5Pair(lead, trail);
          if (e != 0 && e >> 21 == 0) m.emplace(e, static_cast<uint16_t>(lead << 8 | trail));
        }
      }
    }
    return m;
  }();
  if (cp < 0x80) return Bytes(1, static_cast<char>(cp));
  const auto it = pairs.find(cp);
  if (it == pairs.end()) return std::nullopt;
  return Bytes{static_cast<char>(it->second >> 8), static_cast<char>(it->second & 0xFF)};
}

std::optional<Bytes> Utf16Of(char32_t cp, bool bigEndian) {
  Bytes out;
  utf::PutUnits(cp, [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? Bytes{hi, lo} : Bytes{lo, hi};
  });
  return out;
}

enum class Kind { GbkSimplified, GbkTraditional, Big5, Gb18030FourByte, Utf16Le, Utf16Be };

struct KindInfo {
  const char* name;
  Reading expected;
  bool traditional;
  std::optional<Bytes> (*encode)(char32_t);
};

const KindInfo& Info(Kind kind) {
  static const KindInfo infos[] = {
      {"GBK simplified", Reading::Gb, false, GbkOf},
      {"GBK traditional", Reading::Gb, true, GbkOf},
      {"Big5", Reading::Big5, true, Big5Of},
      {"GB18030 4-byte", Reading::Gb, false, Gb18030Of},
      {"UTF-16LE no mark", Reading::Utf16Le, false, [](char32_t c) { return Utf16Of(c, false); }},
      {"UTF-16BE no mark", Reading::Utf16Be, true, [](char32_t c) { return Utf16Of(c, true); }},
  };
  return infos[static_cast<int>(kind)];
}

// The corpus as a kind's text: for GB18030, every seventh ideograph is one of
// the rare ones only its four-byte sequences hold (Extension A and B, as in
// names of people and places).
Points TextOf(Kind kind) {
  Points text = PointsOf(Info(kind).traditional ? kTangTraditional : kTangSimplified);
  if (kind == Kind::Gb18030FourByte) {
    size_t ideographs = 0;
    for (char32_t& cp : text) {
      if (cp >= 0x4E00 && cp < 0xA000 && ++ideographs % 7 == 0) {
        cp = static_cast<char32_t>(ideographs % 2 == 0 ? 0x3400 + ideographs % 0x19B0
                                                       : 0x20000 + ideographs % 0xA6D0);
      }
    }
  }
  return text;
}

std::optional<Bytes> Encode(Kind kind, const Points& points) {
  Bytes out;
  for (const char32_t cp : points) {
    const std::optional<Bytes> bytes = Info(kind).encode(cp);
    if (!bytes) return std::nullopt;
    out += *bytes;
  }
  return out;
}

Reading Detect(const Bytes& bytes) {
  return DetectReading(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), true);
}

// Samples of at most `size` bytes, whole characters, one from every fifth
// character on; size 0 gives each poem whole, and the whole corpus.
std::vector<Bytes> Samples(Kind kind, size_t size) {
  const Points text = TextOf(kind);
  std::vector<Bytes> samples;
  if (size == 0) {
    size_t from = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == U'\n' && text[i + 1] == U'\n') {
        if (auto bytes = Encode(kind, text.substr(from, i + 1 - from))) samples.push_back(*bytes);
        from = i + 2;
      }
    }
    if (auto bytes = Encode(kind, text)) samples.push_back(*bytes);
    return samples;
  }
  for (size_t start = 0; start < text.size(); ++start) {
    if (start % 5 != 0) continue;
    Bytes sample;
    bool ok = true;
    for (size_t i = start; i < text.size(); ++i) {
      const std::optional<Bytes> bytes = Info(kind).encode(text[i]);
      if (!bytes) {
        ok = false;
        break;
      }
      if (sample.size() + bytes->size() > size) break;
      sample += *bytes;
    }
    if (ok && sample.size() + 4 > size) samples.push_back(sample);
  }
  return samples;
}

// Every decoder takes back what the encoders made of the whole corpus.
TEST(ChineseDecoders, ReadTheCorpusBack) {
  for (const Kind kind : {Kind::GbkSimplified, Kind::GbkTraditional, Kind::Gb18030FourByte, Kind::Big5}) {
    SCOPED_TRACE(Info(kind).name);
    Points text = TextOf(kind);
    std::erase_if(text, [&](char32_t cp) { return !Info(kind).encode(cp); });
    const Bytes bytes = *Encode(kind, text);
    const std::span in(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    Text out;
    size_t took = 0;
    if (kind == Kind::Big5) {
      ASSERT_TRUE(AppendBig5Piece(out, in, true, took));
    } else {
      took = AppendGbPiece(out, in, true);
    }
    EXPECT_EQ(took, bytes.size());
    EXPECT_EQ(out, UnitsOf(text));
  }
}

// The share of samples read right, per kind and size, against the goals.
TEST(ChineseDetection, ReadsEachKindRight) {
  struct Goal {
    size_t size;
    double least;
  };
  const Goal goals[] = {{24, 0.95}, {48, 0.99}, {96, 0.99}, {400, 0.995}, {0, 1.0}};
  std::vector<std::function<void()>> checks;
  std::printf("%-18s", "kind \\ bytes");
  for (const Goal& g : goals) std::printf("%16s", g.size == 0 ? "whole" : std::to_string(g.size).c_str());
  std::printf("\n");
  for (const Kind kind : {Kind::GbkSimplified, Kind::GbkTraditional, Kind::Big5, Kind::Gb18030FourByte,
                          Kind::Utf16Le, Kind::Utf16Be}) {
    const KindInfo& info = Info(kind);
    std::printf("%-18s", info.name);
    for (const Goal& g : goals) {
      const std::vector<Bytes> samples = Samples(kind, g.size);
      size_t right = 0, big5OrUtf16 = 0;
      for (const Bytes& s : samples) {
        const Reading r = Detect(s);
        right += r == info.expected;
        big5OrUtf16 += r == Reading::Big5 || r == Reading::Utf16Le || r == Reading::Utf16Be;
      }
      const double share =
          samples.empty() ? 0 : static_cast<double>(right) / static_cast<double>(samples.size());
      std::printf("%9zu/%-4zu %s", right, samples.size(), share >= g.least ? " " : "!");
      checks.push_back([=] {
        SCOPED_TRACE(std::string(info.name) + " at " + std::to_string(g.size) + " bytes");
        EXPECT_FALSE(samples.empty());
        EXPECT_GE(share, g.least);
        // The worst mistake: a GB text read as anything else.
        if (info.expected == Reading::Gb && (g.size == 0 || g.size >= 48)) {
          EXPECT_EQ(big5OrUtf16, 0u);
        }
      });
    }
    std::printf("\n");
  }
  for (const auto& check : checks) check();
}

// What is no Chinese text, or too little of one to tell, stays with the GB
// family (or UTF-8, for ASCII), as every text without a mark was read before:
// pictures named .txt, random bytes, English, a byte or two.
TEST(ChineseDetection, NeverGuessesBig5OrUtf16WithoutEvidence) {
  using namespace test;
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", ""},
      {"one byte", "A"},
      {"one high byte", "\xA4"},
      {"a Big5 pair alone", "\xA4\x40"},
      {"two spaces", "  "},
      {"png", Png(16, 32, 8, 6)},
      {"gif", Gif(16, 32, 0)},
      {"bmp", Bmp(16, 32, 24)},
      {"jpeg", Soi() + App0() + Frame(0xC0, 32, 16, 3) + Sos() + Filler(600) + Eoi()},
      {"english", "Quillmere turns every text and picture of a folder into a page beside it.\r\n"},
      {"spaces and digits", "    2024    12    31    \n"},
  };
  std::mt19937 random(24);
  for (const size_t size : {2, 3, 24, 48, 96, 400, 4096}) {
    for (int k = 0; k < 50; ++k) {
      Bytes bytes(size, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      cases.emplace_back("random " + std::to_string(size), bytes);
    }
  }
  for (const auto& [name, bytes] : cases) {
    const Reading r = Detect(bytes);
    EXPECT_TRUE(r == Reading::Gb || r == Reading::Utf8) << name << ": " << static_cast<int>(r);
  }
}

}  // namespace
}  // namespace quill
