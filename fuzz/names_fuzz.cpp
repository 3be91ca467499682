// Name helpers on any text: they never fail below 32,768 units, and the
// extension and the rest of the path put back together give the path.

#include "files/names.h"
#include "fuzz/fuzz_input.h"
#include "platform/run_error.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Text path = fuzz::UnitsOf(data, size);
  if (path.size() > 32767) return 0;  // 16-bit lengths: longer names raise overflow by design
  const Text suffix = TriperSuffix(path);
  const Text withoutSuffix = TriperName(path);
  const Text title = GetName(path);
  const Text name = GetNameWithSuffix(path);

  const bool endsInSep = !path.empty() && path.back() == kSep;
  if (endsInSep) {
    QUILL_FUZZ_CHECK(suffix == path && withoutSuffix == path);
  }
  // The last component, whole, ends the path (before a closing separator).
  const TextView walked = endsInSep ? TextView(path).substr(0, path.size() - 1) : TextView(path);
  QUILL_FUZZ_CHECK(walked.ends_with(name));
  QUILL_FUZZ_CHECK(name.find(kSep) == Text::npos);
  QUILL_FUZZ_CHECK(name.starts_with(title));

  const size_t sep = path.find_last_of(kSep);
  const TextView last = sep == Text::npos ? TextView(path) : TextView(path).substr(sep + 1);
  if (!endsInSep && last.find(u'.') != TextView::npos) {
    QUILL_FUZZ_CHECK(withoutSuffix + u"." + suffix == path);
    QUILL_FUZZ_CHECK(title + u"." + TriperSuffix(name) == name);
  }
  return 0;
}
