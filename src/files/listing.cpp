#include "files/listing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/natural_order.h"
#include "platform/folder.h"
#include "platform/run_error.h"
#include "platform/utf.h"

namespace quill {
namespace {

bool g_removeLeftovers = true;

// Equal texts, compared as bytes (the unit comparison of the string
// classes goes unit by unit).
bool SameUnits(TextView a, TextView b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `*` for any run of bytes, `?` for any one byte, every other byte for
// itself.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// True when `pattern` asks for every entry: no pattern at all, "*" or "*.*"
// (which matches names without a dot too).
bool MatchesAll(std::string_view pattern) { return pattern.empty() || pattern == "*" || pattern == "*.*"; }

// The one listing of the process. The folder is read whole when the listing
// starts, so that its entries can be given in sorted order.
struct Listing {
  // Every wanted entry's name three times in one buffer: its natural sort
  // key, folded to lower case and as the system's bytes, so that sorting
  // compares plain bytes and makes no allocation per entry.
  struct Entry {
    size_t key;        // where its sort key begins
    size_t keyLength;
    size_t at;         // the folded name; its bytes follow right after it
    size_t length;
    int32_t word;
  };
  std::string names;
  std::vector<Entry> entries;
  size_t next = 0;
  bool open = false;
  Text folder;  // the folder part of the path the listing was started with, as given
  Text root;    // links to files must lead inside this folder
  std::optional<std::string> resolvedRoot;  // `root` resolved, once a link asks for it
  std::vector<Text> passedOver;             // links leading out, until taken

  // The entry returned last, as the system's bytes, and its attribute word,
  // so that a query for exactly "folder + name" right after (what a walk asks
  // for every entry) needs no second look at the file system and gets the
  // answer the listing went by.
  std::string lastName;
  bool lastAscii = false;
  int32_t lastWord = kAttrFailed;
  bool haveLast = false;

  void Close() {
    entries.clear();
    names.clear();
    next = 0;
    open = false;
    haveLast = false;
  }

  // Whether the link `name` of the folder being read leads to a file inside
  // the root.
  bool StaysInside(std::string_view name) {
    if (!resolvedRoot) resolvedRoot = ResolvedPath(root);
    if (!resolvedRoot) return false;
    const std::optional<std::string> target = ResolvedPath(folder + NativeToPath(name));
    return target && PathWithin(*resolvedRoot, *target);
  }

  // Reads every wanted entry of `folder` and sorts them.
  void ReadAll(const std::string& pattern, bool withFolders, TextView where) {
    ReadFolder(folder, where, g_removeLeftovers, [&](const FolderEntry& entry) {
      const std::string_view name = entry.name;
      if (!pattern.empty() && !WildcardMatch(pattern, name)) return;
      if (entry.kind == FolderEntry::Kind::LinkToFile && !StaysInside(name)) {
        passedOver.push_back(folder + NativeToPath(name));
        return;
      }
      const bool isFolder = entry.kind == FolderEntry::Kind::Folder;
      if (!withFolders && isFolder) return;
      const size_t key = names.size();
      AppendNaturalKey(names, name);
      const size_t at = names.size();
      entries.push_back({key, at - key, at, name.size(), isFolder ? kAttrDirectory : 0});
      names.resize(at + 2 * name.size());
      char* folded = names.data() + at;
      for (size_t i = 0; i < name.size(); ++i) folded[i] = utf::LowerAscii(name[i]);
      std::memcpy(folded + name.size(), name.data(), name.size());
    });
    // The order a person looks for names in: runs of digits by their value,
    // letters without regard to case, then, for names equal that way, by
    // their bytes, so the order is total and the same on every run whatever
    // order the file system keeps. The first step compares the keys made
    // once per name, not the names, which would parse their digits in every
    // comparison.
    const auto* all = reinterpret_cast<const unsigned char*>(names.data());
    // Names are short: a plain loop beats a call to memcmp here.
    const auto compare = [](const unsigned char* a, size_t na, const unsigned char* b, size_t nb) {
      const size_t n = std::min(na, nb);
      for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
      }
      return na == nb ? 0 : (na < nb ? -1 : 1);
    };
    std::sort(entries.begin(), entries.end(), [all, compare](const Entry& a, const Entry& b) {
      const int natural = compare(all + a.key, a.keyLength, all + b.key, b.keyLength);
      if (natural != 0) return natural < 0;
      const int folded = compare(all + a.at, a.length, all + b.at, b.length);
      if (folded != 0) return folded < 0;
      return compare(all + a.at + a.length, a.length, all + b.at + b.length, b.length) < 0;
    });
    open = true;
  }

  Text Next() {
    if (!open) Raise(err::kInvalidCall);  // no listing open
    if (next == entries.size()) {
      Close();
      return Text();
    }
    const Entry& entry = entries[next++];
    lastName.assign(names, entry.at + entry.length, entry.length);
    lastAscii = IsAscii(lastName);
    lastWord = entry.word;
    haveLast = true;
    return lastAscii ? Text(lastName.begin(), lastName.end()) : NativeToPath(lastName);
  }

  // The remembered word when `path` names the entry returned last: the same
  // bytes would reach the system. The folder is compared first, as units.
  bool Remembered(TextView path, int32_t& word) const {
    if (!haveLast || path.size() < folder.size() || !SameUnits(path.substr(0, folder.size()), folder)) {
      return false;
    }
    const TextView name = path.substr(folder.size());
    const bool same = lastAscii ? std::equal(name.begin(), name.end(), lastName.begin(), lastName.end(),
                                             [](char16_t unit, char byte) { return unit == char16_t(byte); })
                                : PathToNative(name) == lastName;
    if (same) word = lastWord;
    return same;
  }
};

Listing& TheListing() {
  static Listing listing;
  return listing;
}

}  // namespace

Text Dir(TextView pathWithPattern, int32_t mask, TextView root) {
  Listing& listing = TheListing();
  listing.Close();

  // Everything up to the last separator is the folder, the rest the pattern.
  const size_t sep = pathWithPattern.find_last_of(kSep);
  const TextView folder = sep == TextView::npos ? TextView() : pathWithPattern.substr(0, sep + 1);
  const std::string pattern = PathToNative(pathWithPattern.substr(folder.size()));

  // The folder as errors name it: the closing separator left off, so that a
  // missing folder in an existing one reports a missing file (53) and a
  // wrong path above it a missing path (76).
  const TextView bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  listing.folder = Text(folder);
  // Resolved afresh for each listing, and only when a link asks for it.
  listing.root = root.empty() ? (folder.empty() ? Text(u".") : Text(folder)) : Text(root);
  listing.resolvedRoot.reset();
  listing.ReadAll(MatchesAll(pattern) ? std::string() : pattern, (mask & kAttrDirectory) != 0, bare);
  return listing.Next();
}

Text Dir() { return TheListing().Next(); }

bool LinkStaysInside(TextView root, TextView path) {
  const std::optional<std::string> resolvedRoot = ResolvedPath(root);
  const std::optional<std::string> target = ResolvedPath(path);
  return resolvedRoot && target && PathWithin(*resolvedRoot, *target);
}

void SetLeftoverRemoval(bool on) { g_removeLeftovers = on; }

std::vector<Text> TakePassedOverLinks() {
  std::vector<Text> links;
  links.swap(TheListing().passedOver);
  return links;
}

int32_t GetFileAttributes(TextView path) {
  int32_t word = kAttrFailed;
  if (TheListing().Remembered(path, word)) return word;

  word = QueryAttributes(path);
  if (word == kAttrFailed) return word;
  // The name of the entry itself: the last component, or the one before a
  // closing separator. A name beginning with "." is hidden on every system,
  // so that both collect the same files.
  TextView name = path;
  while (name.size() > 1 && name.back() == kSep) name.remove_suffix(1);
  const size_t sep = name.find_last_of(kSep);
  if (sep != TextView::npos && sep + 1 < name.size()) name = name.substr(sep + 1);
  if (name != u"." && name != u".." && !name.empty() && name.front() == u'.') word |= kAttrHidden;
  return word;
}

}  // namespace quill
