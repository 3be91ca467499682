// The console program's arguments, any of them: the bytes split at each NUL
// into arguments, as the system hands them over. Parsing either gives a usage
// error the user can read or a consistent set of options, the same one every
// time, which the options spelled out plainly parse back to.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "fuzz/fuzz_input.h"

using namespace quill;
using namespace quill::cli;

namespace {

// Each NUL ends an argument; the last one needs none, so that every list of
// arguments, an empty one among them, has a spelling.
std::vector<std::string> ArgumentsOf(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t nul = all.find('\0'); nul != std::string_view::npos; nul = all.find('\0', start)) {
    args.emplace_back(all.substr(start, nul - start));
    start = nul + 1;
  }
  if (start < all.size()) args.emplace_back(all.substr(start));
  return args;
}

bool SameOptions(const Options& a, const Options& b) {
  return a.action == b.action && a.folder == b.folder && a.utf8 == b.utf8 && a.flat == b.flat &&
         a.answer == b.answer;
}

// Malformed bytes read as U+FFFD one way and as their own bytes the other.
bool ValidUtf8(std::string_view bytes) { return FromUtf8(bytes) == NativeToPath(bytes); }

// The options of a run as a user would type them, every option before the folder.
std::vector<std::string> Spelled(const Options& o) {
  std::vector<std::string> args{"--encoding", o.utf8 ? "utf-8" : "gb2312"};
  if (o.flat) args.push_back("--flat");
  if (o.answer == Options::Answer::Yes) args.push_back("--yes");
  if (o.answer == Options::Answer::No) args.push_back("--no");
  args.push_back("--");
  args.push_back(o.folder);
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = ArgumentsOf(data, size);
  const ParsedArguments parsed = ParseArguments(args);
  const ParsedArguments again = ParseArguments(args);
  QUILL_FUZZ_CHECK(again.error == parsed.error && SameOptions(again.options, parsed.options));

  bool allUtf8 = true;
  for (const std::string& arg : args) allUtf8 = allUtf8 && ValidUtf8(arg);

  if (!parsed.error.empty()) {
    // Arguments typed in UTF-8 give a message that shows whole characters.
    QUILL_FUZZ_CHECK(!allUtf8 || ValidUtf8(parsed.error));
    QUILL_FUZZ_CHECK(UsageErrorText(parsed.error).find(parsed.error) != std::string::npos);
    return 0;
  }

  const Options& o = parsed.options;
  if (o.action != Options::Action::Run) {
    QUILL_FUZZ_CHECK(o.folder.empty());
    return 0;
  }
  // A run has exactly one folder, one of the arguments as given; an option is
  // taken for a folder only after "--" or when it is "-" alone.
  QUILL_FUZZ_CHECK(!o.folder.empty());
  bool given = false, afterDashDash = false;
  for (const std::string& arg : args) {
    given = given || (arg == o.folder && (afterDashDash || arg == "-" || !arg.starts_with('-')));
    afterDashDash = afterDashDash || arg == "--";
  }
  QUILL_FUZZ_CHECK(given);
  const ParsedArguments plain = ParseArguments(Spelled(o));
  QUILL_FUZZ_CHECK(plain.error.empty() && SameOptions(plain.options, o));
  return 0;
}
