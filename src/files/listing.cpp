#include "files/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/natural_order.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/utf.h"

namespace quill {
namespace {

bool g_removeLeftovers = true;

// Attribute bits besides the folder bit. The listing shows exactly the entries
// whose word carries none of them, so the listing and the attribute query can
// never disagree about an entry (but for links that lead out of the root,
// which only the listing passes over: the query knows no root).
constexpr int32_t kAttrHidden = 2;        // a name beginning with "."
constexpr int32_t kAttrSystem = 4;        // neither a regular file nor a folder: pipe, socket, device
constexpr int32_t kAttrLink = 1024;       // a link to anything but a regular file, dangling ones included
constexpr int32_t kAttrNotListed = kAttrHidden | kAttrSystem | kAttrLink;
constexpr int32_t kAttrFailed = -1;

// The word of an entry whose own type (not following a link) is `ownMode`.
// `followed` is the type behind a link, asked only for links: a link to a
// regular file stands for that file (when it stays inside the chosen folder,
// which the listing checks). A link to a folder is never walked through,
// which is what keeps a link cycle from running a walk around in circles.
template <class Follow>
int32_t WordOf(mode_t ownMode, Follow followed) {
  if (S_ISDIR(ownMode)) return kAttrDirectory;
  if (S_ISREG(ownMode)) return 0;
  if (S_ISLNK(ownMode)) {
    struct stat target {};
    return followed(target) && S_ISREG(target.st_mode) ? 0 : kAttrLink;
  }
  return kAttrSystem;
}

// Equal texts, compared as bytes (the unit comparison of the string
// classes goes unit by unit).
bool SameUnits(TextView a, TextView b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// `native` with every link resolved, or none when that fails.
std::optional<std::string> Resolved(const std::string& native) {
  char* resolved = ::realpath(native.empty() ? "." : native.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Both resolved: `path` is `root` or below it.
bool Within(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

// True when `pattern` asks for every entry: no pattern at all, "*" or "*.*"
// (which matches names without a dot too).
bool MatchesAll(std::string_view pattern) { return pattern.empty() || pattern == "*" || pattern == "*.*"; }

// The one listing of the process. The folder is read whole when the listing
// starts, so that its entries can be given in sorted order.
struct Listing {
  // Every wanted entry's name twice in one buffer, folded to lower case and
  // then as the system's bytes, so that sorting compares plain bytes and
  // makes no allocation per entry.
  struct Entry {
    size_t at;      // the folded name; its bytes follow right after it
    size_t length;
    int32_t word;
  };
  std::string names;
  std::vector<Entry> entries;
  size_t next = 0;
  bool open = false;
  Text folder;  // the folder part of the path the listing was started with, as given
  std::string nativeFolder;  // the same as the system's bytes, empty for the current folder
  std::string root;          // links to files must lead inside this folder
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

  // The entry's word; `link` tells whether the entry itself is a link.
  static int32_t WordOfEntry(DIR* dir, const dirent& entry, bool& link) {
    link = entry.d_type == DT_LNK;
    switch (entry.d_type) {
      case DT_DIR: return kAttrDirectory;
      case DT_REG: return 0;
      case DT_UNKNOWN: {
        // File systems that do not report the type in the listing.
        struct stat own {};
        if (::fstatat(::dirfd(dir), entry.d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) return kAttrFailed;
        link = S_ISLNK(own.st_mode);
        return WordOf(own.st_mode, [&](struct stat& target) {
          return ::fstatat(::dirfd(dir), entry.d_name, &target, 0) == 0;
        });
      }
      case DT_LNK:
        return WordOf(S_IFLNK, [&](struct stat& target) {
          return ::fstatat(::dirfd(dir), entry.d_name, &target, 0) == 0;
        });
      default: return kAttrSystem;
    }
  }

  // Whether the link `name` of the folder being read leads to a file inside
  // the root.
  bool StaysInside(std::string_view name) {
    if (!resolvedRoot) resolvedRoot = Resolved(root);
    if (!resolvedRoot) return false;
    const std::optional<std::string> target = Resolved(nativeFolder + std::string(name));
    return target && Within(*resolvedRoot, *target);
  }

  // Reads every wanted entry of `dir` and sorts them.
  void ReadAll(DIR* dir, const std::string& pattern, bool withFolders, TextView where) {
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        const int failure = errno;
        // A listing cut short by a read error must not pass as a whole one.
        if (failure != 0) throw ErrnoToRunError(failure, where);
        break;
      }
      const std::string_view name(entry->d_name);
      if (IsHiddenName(name)) {
        // ".", ".." and this system's hidden entries, among them what a
        // killed run left behind while it replaced a page.
        if (g_removeLeftovers) RemoveIfLeftover(::dirfd(dir), entry->d_name);
        continue;
      }
      if (!pattern.empty() && ::fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
      bool link = false;
      const int32_t word = WordOfEntry(dir, *entry, link);
      if (word == kAttrFailed || (word & kAttrNotListed) != 0) continue;
      if (link && word == 0 && !StaysInside(name)) {
        passedOver.push_back(folder + NativeToPath(name));
        continue;
      }
      if (!withFolders && (word & kAttrDirectory) != 0) continue;
      const size_t at = names.size();
      entries.push_back({at, name.size(), word});
      names.resize(at + 2 * name.size());
      char* folded = names.data() + at;
      for (size_t i = 0; i < name.size(); ++i) folded[i] = utf::LowerAscii(name[i]);
      std::memcpy(folded + name.size(), name.data(), name.size());
    }
    // The order a person looks for names in: runs of digits by their value,
    // letters without regard to case, then, for names equal that way, by
    // their bytes, so the order is total and the same on every run whatever
    // order the file system keeps.
    const auto* all = reinterpret_cast<const unsigned char*>(names.data());
    // Names are short: a plain loop beats a call to memcmp here.
    const auto compare = [](const unsigned char* a, size_t na, const unsigned char* b, size_t nb) {
      const size_t n = std::min(na, nb);
      for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
      }
      return na == nb ? 0 : (na < nb ? -1 : 1);
    };
    std::sort(entries.begin(), entries.end(), [this, all, compare](const Entry& a, const Entry& b) {
      const int natural = NaturalCompare(std::string_view(names.data() + a.at, a.length),
                                         std::string_view(names.data() + b.at, b.length));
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

  // The folder as the system sees it: the current one when none is named, the
  // closing separator left off so that a missing folder in an existing one
  // reports a missing file (53) and a wrong path above it a missing path (76).
  const TextView bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  const std::string native = folder.empty() ? std::string(".") : PathToNative(folder);
  // Closed on every way out, a failed read or a full memory included.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.c_str()), ::closedir);
  if (!dir) throw ErrnoToRunError(errno, bare);

  listing.folder = Text(folder);
  listing.nativeFolder = folder.empty() ? std::string() : native;
  // Resolved afresh for each listing, and only when a link asks for it.
  listing.root = root.empty() ? native : PathToNative(root);
  listing.resolvedRoot.reset();
  listing.ReadAll(dir.get(), MatchesAll(pattern) ? std::string() : pattern, (mask & kAttrDirectory) != 0, bare);
  return listing.Next();
}

Text Dir() { return TheListing().Next(); }

bool LinkStaysInside(TextView root, TextView path) {
  const std::optional<std::string> resolvedRoot = Resolved(PathToNative(root));
  const std::optional<std::string> target = Resolved(PathToNative(path));
  return resolvedRoot && target && Within(*resolvedRoot, *target);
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

  const std::string native = PathToNative(path);
  struct stat own {};
  if (::lstat(native.c_str(), &own) != 0) return kAttrFailed;
  word = WordOf(own.st_mode, [&](struct stat& target) { return ::stat(native.c_str(), &target) == 0; });
  // The name of the entry itself: the last component, or the one before a
  // closing separator.
  TextView name = path;
  while (name.size() > 1 && name.back() == kSep) name.remove_suffix(1);
  const size_t sep = name.find_last_of(kSep);
  if (sep != TextView::npos && sep + 1 < name.size()) name = name.substr(sep + 1);
  if (name != u"." && name != u".." && !name.empty() && name.front() == u'.') word |= kAttrHidden;
  return word;
}

}  // namespace quill
