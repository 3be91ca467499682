#pragma once
// Which index pages a run writes and what each lists: every folder that holds
// a page of the run, and every folder above it up to the run's folder. Pure:
// it works on the paths and facts the run gathered.

#include <cstdint>
#include <map>
#include <vector>

#include "page/index_page.h"
#include "platform/text.h"

namespace quill {

// A page of the run as an index shows it.
struct IndexedPage {
  Text source;  // the collected file
  Text page;    // its page, beside it
  bool picture = false;
  int32_t width = 0, height = 0;  // a picture as its page shows it
};

struct PlannedIndex {
  Text folder;  // ends in the separator
  Text path;    // the index page: folder, then the index name
  Text title;   // the folder's own name
  std::vector<IndexEntry> entries;
};

// `root` is the run's folder followed by the separator, which begins every
// source path; `pages` are in collection order. Indexes come parent before
// child, breadth-first, siblings in natural order; within one, sub-folders
// first, then pages, each in natural order. Sources that share a page give
// one entry, the last of them in collection order (its page is the one left).
// `names` gives the index page's name for a folder (ending in the
// separator) that does not take `indexName`.
std::vector<PlannedIndex> PlanIndexes(TextView root, const std::vector<IndexedPage>& pages,
                                      TextView indexName, const std::map<Text, Text>& names = {});

// For each folder of `sources` in which a page would take `indexName` (in
// any case of its ASCII letters), the name its contents page takes instead:
// `indexName` with "-1", "-2" ... before its suffix, the first that no page
// of the folder has.
std::map<Text, Text> ContentsNamesAside(const std::vector<Text>& sources, TextView indexName);

// The first source whose page would be the index page of its folder, or
// none. A run outside the reading layout refuses to start when there is one;
// in it, the contents page moves aside (ContentsNamesAside).
const Text* SourceClashingWithIndex(const std::vector<Text>& sources, TextView indexName);

}  // namespace quill
