#include "run/index_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "files/natural_order.h"
#include "files/names.h"

namespace quill {
namespace {

// "a/b/c.txt" -> "a/b/"; "a/b/" -> "a/".
Text ParentOf(TextView path) {
  const TextView trimmed = path.ends_with(kSep) ? path.substr(0, path.size() - 1) : path;
  const size_t sep = trimmed.find_last_of(kSep);
  return sep == TextView::npos ? Text() : Text(trimmed.substr(0, sep + 1));
}

// The last component, a closing separator left off.
Text OwnName(TextView path) {
  TextView trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with(kSep)) trimmed.remove_suffix(1);
  const size_t sep = trimmed.find_last_of(kSep);
  return Text(sep == TextView::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(sep + 1));
}

}  // namespace

std::vector<PlannedIndex> PlanIndexes(TextView root, const std::vector<IndexedPage>& pages,
                                      TextView indexName, const std::map<Text, Text>& names) {
  const auto nameIn = [&](const Text& folder) {
    const auto aside = names.find(folder);
    return aside == names.end() ? Text(indexName) : aside->second;
  };
  // The last source of each page, by page path.
  std::map<Text, const IndexedPage*> byPage;
  for (const IndexedPage& page : pages) byPage[page.page] = &page;

  // Every folder that gets an index, and what each holds.
  std::map<Text, std::vector<const IndexedPage*>> held;
  std::map<Text, std::vector<Text>> children;
  std::set<Text> placed;
  for (const auto& [path, page] : byPage) {
    Text folder = ParentOf(path);
    held[folder].push_back(page);
    // Up to the run's folder, each folder once among its parent's children;
    // a folder met before has its parents in place already.
    while (folder.size() > root.size() && placed.insert(folder).second) {
      Text parent = ParentOf(folder);
      children[parent].push_back(folder);
      folder = std::move(parent);
    }
  }

  // Parent before child, level by level, siblings as their names sort: the
  // order in which the walk met them.
  const auto byName = [](TextView a, TextView b) { return NaturalLess(OwnName(a), OwnName(b)); };
  std::vector<PlannedIndex> plan;
  std::vector<Text> queue{Text(root)};
  for (size_t next = 0; next < queue.size(); ++next) {
    const Text folder = queue[next];
    PlannedIndex index{folder, folder + nameIn(folder), OwnName(folder), {}};
    std::vector<Text>& subfolders = children[folder];
    std::ranges::sort(subfolders, byName);
    for (const Text& sub : subfolders) {
      const Text name = OwnName(sub);
      // A link is an address, with "/" between folders on every system.
      index.entries.push_back({IndexEntry::Kind::Folder, name, name + u"/" + nameIn(sub), {}, 0, 0});
      queue.push_back(sub);
    }
    std::vector<const IndexedPage*>& list = held[folder];
    std::ranges::sort(list, [&](const IndexedPage* a, const IndexedPage* b) { return byName(a->page, b->page); });
    for (const IndexedPage* page : list) {
      const Text link = GetNameWithSuffix(page->page);
      if (page->picture) {
        index.entries.push_back({IndexEntry::Kind::Picture, GetName(page->source), link,
                                 GetNameWithSuffix(page->source), page->width, page->height});
      } else {
        index.entries.push_back({IndexEntry::Kind::TextFile, GetName(page->source), link, {}, 0, 0});
      }
    }
    plan.push_back(std::move(index));
  }
  return plan;
}

std::map<Text, Text> ContentsNamesAside(const std::vector<Text>& sources, TextView indexName) {
  // Each folder's page names, in lower case: a name that differs only in
  // case is the same file on some systems.
  std::map<Text, std::set<Text>> pagesIn;
  for (const Text& source : sources) {
    pagesIn[ParentOf(source)].insert(LowerAscii(GetNameWithSuffix(PagePathOf(source))));
  }
  const size_t dot = indexName.find_last_of(u'.');
  const TextView stem = dot == TextView::npos ? indexName : indexName.substr(0, dot);
  const TextView suffix = dot == TextView::npos ? TextView() : indexName.substr(dot);
  std::map<Text, Text> aside;
  for (const auto& [folder, pageNames] : pagesIn) {
    if (!pageNames.contains(LowerAscii(indexName))) continue;
    Text name;
    for (int32_t n = 1; name.empty() || pageNames.contains(LowerAscii(name)); ++n) {
      name = Text(stem) + u"-" + Decimal(n) + Text(suffix);
    }
    aside[folder] = std::move(name);
  }
  return aside;
}

const Text* SourceClashingWithIndex(const std::vector<Text>& sources, TextView indexName) {
  for (const Text& source : sources) {
    if (GetNameWithSuffix(PagePathOf(source)) == indexName) return &source;
  }
  return nullptr;
}

}  // namespace quill
