#include "files/names.h"

#include "platform/files.h"
#include "platform/int16.h"
#include "platform/run_error.h"

namespace quill {
namespace {

// The 16-bit length every name helper starts from.
int16_t Length16(TextView text) { return To16(static_cast<int64_t>(text.size())); }

// Where a backward walk over the last component starts: one before a closing
// separator.
int16_t WalkStart(TextView path) {
  const int16_t length = Length16(path);
  return (length > 0 && path.back() == kSep) ? static_cast<int16_t>(length - 1) : length;
}

}  // namespace

Text TriperSuffix(TextView fileName) {
  const int16_t length = Length16(fileName);
  if (length > 0 && fileName.back() == kSep) return Text(fileName);
  const size_t dot = fileName.find_last_of(u'.');
  if (dot == TextView::npos) return Text();
  return Text(fileName.substr(dot + 1));
}

Text TriperName(TextView fileName) {
  const int16_t length = Length16(fileName);
  if (length > 0 && fileName.back() == kSep) return Text(fileName);
  const size_t dot = fileName.find_last_of(u'.');
  // The step counter runs one past the units after the dot (past the whole
  // text when there is none) and is 16-bit.
  Add16(1, static_cast<int64_t>(dot == TextView::npos ? fileName.size() : fileName.size() - dot - 1));
  if (dot == TextView::npos) return Text(fileName);
  return Text(fileName.substr(0, dot));
}

Text PagePathOf(TextView source) {
  return TriperName(source) + u".html";
}

Text GetName(TextView sPath) {
  const TextView component = TextView(sPath).substr(0, static_cast<size_t>(WalkStart(sPath)));
  const size_t sep = component.find_last_of(kSep);
  const TextView name = sep == TextView::npos ? component : component.substr(sep + 1);
  const size_t dot = name.find_last_of(u'.');
  return Text(dot == TextView::npos ? name : name.substr(0, dot));
}

Text GetNameWithSuffix(TextView sPath) {
  const TextView component = TextView(sPath).substr(0, static_cast<size_t>(WalkStart(sPath)));
  const size_t sep = component.find_last_of(kSep);
  return Text(sep == TextView::npos ? component : component.substr(sep + 1));
}

bool fileExist(TextView fileName) { return PathExists(fileName); }

}  // namespace quill
