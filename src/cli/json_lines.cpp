/*
 * Builds the console's JSON lines with nlohmann's ordered_json, so each object's keys come out in
 * the order they are set. PutName writes a name as UTF-8 and adds its bytes in base64 only when
 * the two differ, and the enum-to-name functions map each value to a fixed string or null.
 * PageTally::Add counts actions as reports arrive, and JsonEndLine reports that tally after the
 * run.
 */
#include "cli/json_lines.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "picture/picture_probe.h"

namespace quill::cli {
namespace {

using Json = nlohmann::ordered_json;

// A name under `key`, and its exact bytes under key + "_base64" when they are
// not UTF-8 (see the header).
void PutName(Json& object, const std::string& key, TextView name) {
  // An empty name is null, with no _base64 field.
  if (name.empty()) {
    object[key] = nullptr;
    return;
  }
  const std::string shown = ToUtf8(name);
  object[key] = shown;
  const std::string bytes = PathToNative(name);
  if (bytes != shown) object[key + "_base64"] = Base64(bytes);
}

const char* ActionName(PageReport::Action action) {
  switch (action) {
    case PageReport::Action::Written: return "written";
    case PageReport::Action::Replaced: return "replaced";
    case PageReport::Action::Unchanged: return "unchanged";
    case PageReport::Action::Skipped: return "skipped";
    case PageReport::Action::WouldWrite: return "would-write";
    case PageReport::Action::WouldReplace: return "would-replace";
  }
  // Reached only for a value outside the enumerators; the field is then an empty string.
  return "";
}

const char* KindName(PageReport::Kind kind) {
  switch (kind) {
    case PageReport::Kind::TextFile: return "text";
    case PageReport::Kind::Picture: return "picture";
    case PageReport::Kind::Index: return "index";
  }
  return "";
}

Json FormName(std::optional<TextForm> form) {
  if (!form) return nullptr;
  switch (*form) {
    case TextForm::Utf8Mark: return "utf-8-bom";
    case TextForm::Utf16Le: return "utf-16le";
    case TextForm::Utf16Be: return "utf-16be";
    case TextForm::Utf8: return "utf-8";
    case TextForm::Gb18030: return "gb18030";
    case TextForm::Big5: return "big5";
    case TextForm::None: break;
  }
  // TextForm::None, or a value outside the enumerators, gives null.
  return nullptr;
}

Json ChoiceName(FormChoice choice) {
  switch (choice) {
    case FormChoice::Mark: return "mark";
    case FormChoice::Detection: return "detection";
    case FormChoice::Named: return "option";
    case FormChoice::None: break;
  }
  return nullptr;
}

// Any type other than the four picture constants gives null.
Json FormatName(int32_t type) {
  switch (type) {
    case kImageGif: return "gif";
    case kImageJpeg: return "jpeg";
    case kImagePng: return "png";
    case kImageBmp: return "bmp";
    default: return nullptr;
  }
}

const char* OutcomeName(RunOutcome::End end) {
  switch (end) {
    case RunOutcome::End::Done: return "done";
    case RunOutcome::End::NothingToConvert: return "nothing-to-convert";
    case RunOutcome::End::Declined: return "declined";
    case RunOutcome::End::Refused: return "refused";
    case RunOutcome::End::Stopped: return "stopped";
    case RunOutcome::End::Failed: return "failed";
  }
  return "";
}

std::string Line(const Json& object) { return object.dump() + "\n"; }

}  // namespace

// Each action bumps exactly one counter; files is not touched here but set by the host.
void PageTally::Add(const PageReport& report) {
  switch (report.action) {
    case PageReport::Action::Written: ++written; break;
    case PageReport::Action::Replaced: ++replaced; break;
    case PageReport::Action::Unchanged: ++unchanged; break;
    case PageReport::Action::Skipped: ++skipped; break;
    case PageReport::Action::WouldWrite: ++wouldWrite; break;
    case PageReport::Action::WouldReplace: ++wouldReplace; break;
  }
}

std::string JsonPageLine(const PageReport& report) {
  Json line;
  line["event"] = "page";
  line["kind"] = KindName(report.kind);
  line["action"] = ActionName(report.action);
  PutName(line, "source", report.source);
  PutName(line, "page", report.page);
  // Null when the report carries no byte count.
  line["bytes"] = report.bytes ? Json(*report.bytes) : Json(nullptr);
  switch (report.kind) {
    case PageReport::Kind::TextFile:
      line["encoding"] = FormName(report.form);
      line["encoding_chosen_by"] = ChoiceName(report.choice);
      break;
    case PageReport::Kind::Picture:
      // A picture with no details still gets all four keys as null, so every picture line has the
      // same fields.
      if (report.picture) {
        line["format"] = FormatName(report.picture->type);
        line["width"] = report.picture->width;
        line["height"] = report.picture->height;
        line["orientation"] = report.picture->orientation;
      } else {
        for (const char* key : {"format", "width", "height", "orientation"}) line[key] = nullptr;
      }
      break;
    // Index lines have no fields of their own kind.
    case PageReport::Kind::Index: break;
  }
  return Line(line);
}

std::string JsonErrorLine(std::optional<int32_t> number, TextView message, TextView file) {
  Json line;
  line["event"] = "error";
  line["number"] = number ? Json(*number) : Json(nullptr);
  line["message"] = ToUtf8(message);
  PutName(line, "file", file);
  return Line(line);
}

std::string JsonLinkLine(TextView link) {
  Json line;
  line["event"] = "link";
  line["action"] = "passed-over";
  PutName(line, "path", link);
  return Line(line);
}

std::string JsonEndLine(const RunOutcome& outcome, int exitCode, const PageTally& tally, double seconds) {
  Json line;
  line["event"] = "end";
  line["outcome"] = OutcomeName(outcome.end);
  line["exit"] = exitCode;
  line["files"] = tally.files;
  line["written"] = tally.written;
  line["replaced"] = tally.replaced;
  line["unchanged"] = tally.unchanged;
  line["skipped"] = tally.skipped;
  line["would_write"] = tally.wouldWrite;
  line["would_replace"] = tally.wouldReplace;
  // Rounded to milliseconds: 1.23456 s becomes round(1234.56) / 1000 = 1.235.
  line["seconds"] = std::round(seconds * 1000.0) / 1000.0;
  return Line(line);
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for each group of three bytes, a partial group rounded up: 5 bytes reserve (5 + 2)
  // / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n is 3 except in the last group, which may hold 1 or 2 bytes; the missing bytes are zeros in
    // the 24-bit group.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      // Digit k takes the six bits from bit 18 - 6k up, and n bytes fill n + 1 digits with '='
      // after them. One byte 0x4D gives group 0x4D0000, digits 19 and 16, so "TQ==".
      out.push_back(k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
  }
  return out;
}

}  // namespace quill::cli
