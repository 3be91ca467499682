/*
 * Parses the console program's arguments into Options and builds every text it prints: usage,
 * version, usage errors, progress bars, messages, dry-run lines and notes. ParseArguments walks
 * the arguments once and hands each option to a lambda that either sets a field of Options or
 * records a Chinese error and stops the parse. The single folder is checked only after the loop.
 * Lower, LetterAt, GoodIndexName and the from-name table serve the parser, and ConsoleBytes turns
 * text into native bytes for the other printers. None of these functions keeps state between
 * calls.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cctype>

#include "platform/maker.h"
#include "platform/utf.h"

namespace quill::cli {
namespace {

// Lowers byte by byte through utf::LowerAscii, so option names and values compare without regard
// to ASCII case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = utf::LowerAscii(c);
  return out;
}

// Sets the encoding from the value of -e/--encoding; false when it is none of ours.
bool SetEncoding(Options& options, std::string_view value) {
  // Case is ignored: "UTF-8", "Utf8" and "utf8" all choose UTF-8.
  const std::string v = Lower(value);
  if (v == "gb2312") {
    options.utf8 = false;
  } else if (v == "utf-8" || v == "utf8") {
    options.utf8 = true;
  } else {
    // options.utf8 keeps its earlier value, and the caller turns the false into the usage error.
    return false;
  }
  return true;
}

// -y and -n exclude each other, but repeating one is allowed: -y -y passes, while -y -n returns
// false and leaves the answer at Yes.
bool SetAnswer(Options& options, Options::Answer answer) {
  if (options.answer != Options::Answer::Ask && options.answer != answer) return false;
  options.answer = answer;
  return true;
}

// What separates folders here: "/" on every system, and the system's own.
constexpr char kNameSeparators[] = {'/', static_cast<char>(kSep), '\0'};

// An index page's name is one file name that ends in .html or .htm, so that
// an index can never take the place of a folder or of a text or a picture.
bool GoodIndexName(std::string_view name) {
  if (name.empty() || name.find_first_of(kNameSeparators) != std::string_view::npos) return false;
  const std::string lower = Lower(name);
  // The length checks refuse a bare extension: ".html" has size 5 and fails, while "a.htm" has
  // size 5 > 4 and passes.
  return (lower.ends_with(".html") && lower.size() > 5) || (lower.ends_with(".htm") && lower.size() > 4);
}

// How --from names the readings of a text without a mark; "auto" leaves it
// to detection.
struct FromName {
  std::string_view name;
  std::optional<Reading> reading;
};
// The order here is the order FromNamesText lists the names in. "auto" maps to no reading, which
// resets o.from to detection, so a later --from=auto undoes an earlier --from.
constexpr FromName kFromNames[] = {
    {"auto", std::nullopt},          {"gb18030", Reading::Gb},        {"gbk", Reading::Gb},
    {"gb2312", Reading::Gb},         {"cp936", Reading::Gb},          {"big5", Reading::Big5},
    {"utf-8", Reading::Utf8},        {"utf-16le", Reading::Utf16Le}, {"utf-16be", Reading::Utf16Be},
};

// False for a name that is none of them.
bool SetFrom(Options& o, std::string_view name) {
  const std::string lower = Lower(name);
  for (const FromName& from : kFromNames) {
    if (from.name == lower) {
      o.from = from.reading;
      return true;
    }
  }
  return false;
}

// Names are joined with the Chinese enumeration comma "、", for the unsupported-encoding message.
std::string FromNamesText() {
  std::string names;
  for (const FromName& from : kFromNames) names += (names.empty() ? "" : "、") + std::string(from.name);
  return names;
}

enum class Key {
  Encoding,
  From,
  Flat,
  Yes,
  No,
  DryRun,
  Update,
  Json,
  Index,
  Reader,
  Quiet,
  Help,
  Version,
  Unknown
};

// Matches exactly, with case, the part after "--". Options with no short letter (from, flat,
// dry-run, json, index, reader, version) are reachable only through this function.
Key LongKey(std::string_view name) {
  if (name == "encoding") return Key::Encoding;
  if (name == "from") return Key::From;
  if (name == "flat") return Key::Flat;
  if (name == "yes") return Key::Yes;
  if (name == "no") return Key::No;
  if (name == "dry-run") return Key::DryRun;
  if (name == "update") return Key::Update;
  if (name == "json") return Key::Json;
  if (name == "index") return Key::Index;
  if (name == "reader") return Key::Reader;
  if (name == "quiet" || name == "silent") return Key::Quiet;
  if (name == "help") return Key::Help;
  if (name == "version") return Key::Version;
  return Key::Unknown;
}

// Of these letters only 'e' takes a value; the others are flags and may share a group.
Key ShortKey(char letter) {
  switch (letter) {
    case 'e': return Key::Encoding;
    case 'y': return Key::Yes;
    case 'n': return Key::No;
    case 'u': return Key::Update;
    case 'q': return Key::Quiet;
    case 'h': return Key::Help;
    default: return Key::Unknown;
  }
}

// The option letter at `k` of a group with all of its bytes, so that an
// unknown one typed in UTF-8 is named as the character the user typed, not by
// a first byte that prints as garbage. A byte that starts no valid sequence
// stands alone, as it came.
std::string LetterAt(std::string_view group, size_t k) {
  // Up to four bytes covers the longest UTF-8 sequence. A high surrogate in first place keeps two
  // units, so a character outside the basic plane stays whole.
  const Text rest = NativeToPath(group.substr(k, 4));
  const size_t units = rest.size() > 1 && rest[0] >= 0xD800 && rest[0] <= 0xDBFF ? 2 : 1;
  return PathToNative(TextView(rest).substr(0, units));
}

}  // namespace

// `i` is shared with the lambda below, so an option that takes its value from the next argument
// moves the loop past that argument.
ParsedArguments ParseArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  Options& o = parsed.options;
  std::vector<std::string> folders;
  size_t i = 0;

  // Applies one option, as the user spelled it; `attached` is a value written
  // into the same argument. False when the parsing ends here: help, version
  // or an error.
  const auto apply = [&](Key key, const std::string& spelled, std::optional<std::string> attached) {
    // Help and version stop the parse at once: options after them are never read, and no folder is
    // required.
    switch (key) {
      case Key::Help: o.action = Options::Action::Help; return false;
      case Key::Version: o.action = Options::Action::Version; return false;
      case Key::Flat: o.flat = true; return true;
      case Key::DryRun: o.dryRun = true; return true;
      case Key::Update: o.update = true; return true;
      case Key::Json: o.json = true; return true;
      case Key::Reader:
        o.reader = true;
        return true;
      case Key::Quiet: o.quiet = true; return true;
      case Key::Index:
        // The name only after "=": a separate argument is the folder.
        o.index = attached.value_or(std::string(kDefaultIndexName));
        if (GoodIndexName(*o.index)) return true;
        parsed.error = "索引页的名字须是以 .html 或 .htm 结尾的文件名：" + *o.index;
        return false;
      case Key::Yes:
      case Key::No:
        if (SetAnswer(o, key == Key::Yes ? Options::Answer::Yes : Options::Answer::No)) return true;
        parsed.error = "-y 与 -n 不能同时使用";
        return false;
      case Key::Encoding:
      case Key::From:
        if (!attached) {
          // A value-taking option as the last argument is an error that names the spelling used,
          // for example "--from 缺少编码".
          if (i + 1 == args.size()) {
            parsed.error = spelled + " 缺少编码";
            return false;
          }
          // The next argument is taken as the value even when it begins with "-", so "-e -y" reads
          // "-y" as an encoding and fails there.
          attached = args[++i];
        }
        if (key == Key::From) {
          if (SetFrom(o, *attached)) return true;
          parsed.error = "不支持的文本编码：" + *attached + "（可用 " + FromNamesText() + "）";
          return false;
        }
        if (SetEncoding(o, *attached)) return true;
        parsed.error = "不支持的编码：" + *attached + "（可用 gb2312 或 utf-8）";
        return false;
      // Unknown leaves the switch and gets the shared error, which names the option as the user
      // spelled it.
      case Key::Unknown: break;
    }
    parsed.error = "未知的选项：" + spelled;
    return false;
  };

  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "--" ends the options: every later argument is a folder, even one that begins with "-".
    if (arg == "--") {
      folders.insert(folders.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // A lone "-" is a folder name, not an option.
    if (arg == "-" || !arg.starts_with('-')) {
      folders.push_back(arg);
    } else if (arg.starts_with("--")) {
      // With no '=', eq is npos and substr keeps the whole argument as the spelling.
      const size_t eq = arg.find('=');
      const std::string spelled = arg.substr(0, eq);
      const Key key = LongKey(spelled.substr(2));
      std::optional<std::string> value;
      if (eq != std::string::npos) {
        // An unknown long option may carry '=', so that "--foo=1" is reported as unknown rather
        // than as an option that takes no value.
        if (key != Key::Encoding && key != Key::From && key != Key::Index && key != Key::Unknown) {
          parsed.error = "选项 " + spelled + " 不带值";
          return parsed;
        }
        value = arg.substr(eq + 1);
      }
      // An empty value such as "--from=" still reaches apply, where SetFrom or GoodIndexName
      // rejects it.
      if (!apply(key, spelled, value)) return parsed;
    } else {
      // Short options may be grouped: -yn is -y -n; -e takes the rest of the
      // group, or else the next argument, as its value.
      for (size_t k = 1; k < arg.size(); ++k) {
        const Key key = ShortKey(arg[k]);
        std::optional<std::string> value;
        // "-eutf-8" gives the value "utf-8". In "-ye" the -y is applied first, and -e then takes
        // the next argument.
        if (key == Key::Encoding && k + 1 < arg.size()) value = arg.substr(k + 1);
        if (!apply(key, "-" + LetterAt(arg, k), value)) return parsed;
        // The rest of the group was -e's value, so no further letters are read from it.
        if (key == Key::Encoding) break;
      }
    }
  }

  // This check runs only after every option has been read, so an option error earlier in the list
  // is reported instead of a missing folder. With surplus arguments, folders[1] names the first of
  // them.
  if (folders.empty()) {
    parsed.error = "缺少文件夹";
  } else if (folders.size() > 1) {
    parsed.error = "多余的参数：" + folders[1];
  } else if (folders[0].empty()) {
    // An empty folder text would mean the root of the file system.
    parsed.error = "文件夹不能为空";
  } else {
    o.folder = folders[0];
  }
  return parsed;
}

// Ordinary string literals are joined, and std::string is needed only so that the maker's address
// can be appended at the end.
std::string UsageText() {
  return "用法：quillmere-cli [选项] 文件夹\n"
         "把文件夹里的文本文件（.txt）和图片（gif、jpeg、jpg、jpe、png、bmp）转换成网页，\n"
         "每个网页写在原文件旁边，扩展名换成 .html。\n"
         "\n"
         "选项：\n"
         "  -e, --encoding gb2312|utf-8   网页的编码（默认 gb2312），网页声明的字符集随之而定\n"
         "      --from 编码               没有字节顺序标记的文本按此编码读取：auto（默认，按内容识别）、\n"
         "                                gb18030（也可写 gbk、gb2312、cp936）、big5、utf-8、\n"
         "                                utf-16le、utf-16be；有标记的文本仍按其标记读取\n"
         "      --flat                    只转换该文件夹本身的文件（默认包括子文件夹）\n"
         "  -y, --yes                     网页已经存在时，一律覆盖\n"
         "  -n, --no                      网页已经存在时不覆盖，转换就此结束\n"
         "  -u, --update                  网页不比源文件旧时跳过它：不询问，不重写\n"
         "      --dry-run                 只列出每个文件将写入的网页及其是否已经存在，\n"
         "                                什么也不写、不问、不改（列表在标准输出上）\n"
         "      --json                    在标准输出上按 JSON Lines 报告结果\n"
         "      --index[=名字]            全部转换完成后，在每个有网页的文件夹及其上层\n"
         "                                文件夹（直到所给文件夹）写索引页（默认 index.html）\n"
         "      --reader                  阅读版式：文本网页分段落、找出章节标题并列出目录，\n"
         "                                链接同一文件夹的上一篇、下一篇和目录页，适合手机\n"
         "                                阅读；目录页即各文件夹的索引页\n"
         "  -q, --quiet, --silent         不显示状态行；问题、错误和最后的总结照常显示\n"
         "  -h, --help                    显示本说明\n"
         "      --version                 显示版本\n"
         "\n"
         "不给 -y 或 -n 时，遇到已经存在的网页会在终端上询问是否覆盖（是/全部是/否，y/a/n；\n"
         "全部是：本次转换中以后的网页都覆盖，不再询问）；\n"
         "标准输入不是终端时回答“否”。\n"
         "按 Ctrl-C 停止转换，再按一次立即退出。\n"
         "文件夹中的文件按自然顺序处理：数字按数值比较（第2章在第10章之前），\n"
         "字母不分大小写。\n"
         "\n"
         "--json 每行一个对象：\n"
         "  {\"event\":\"page\",...}   每个网页一行：source、page、kind（text/picture/index）、\n"
         "                         action（written/replaced/unchanged/skipped/would-write/would-replace）、\n"
         "                         bytes；文本另有 encoding（读取所用的编码）和 encoding_chosen_by\n"
         "                         （mark/detection/option），图片另有 format、width、height、orientation\n"
         "  {\"event\":\"error\",...}  错误：number、message、file\n"
         "  {\"event\":\"end\",...}    最后一行：outcome、exit、各项计数、seconds\n"
         "不是有效 UTF-8 的文件名：该字段中每个无效字节写成 U+FFFD，另加同名后缀\n"
         "“_base64”的字段，给出原来的字节（base64），如 \"source_base64\"。\n"
         "\n"
         "退出状态：\n"
         "  0   全部文件转换完成（--dry-run：转换会开始）\n"
         "  1   提前结束（没有可转换的文件、回答“否”、无法处理的格式、被停止）\n"
         "  2   运行错误（包括 --index 的索引页与某个网页同名）\n"
         "  64  用法错误\n"
         "\n"
         "示例：\n"
         "  $ quillmere-cli --flat -e utf-8 ~/笔记\n"
         "  请等待……\n"
         "  总文件数 2 正在转换第 1 文件\n"
         "  总文件数 2 正在转换第 2 文件\n"
         "  已经干完！\n"
         "\n"
         "主页：" +
         std::string(kMakerAddress) + "\n";
}

// A null or empty TERM counts as an unknown terminal type.
bool StatusLineRewritable(bool terminal, const char* term) {
  return terminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::string VersionText() { return std::string("quillmere-cli ") + QUILL_VERSION + "\n"; }

std::string UsageErrorText(std::string_view error) {
  return "quillmere-cli：" + std::string(error) +
         "\n用法：quillmere-cli [选项] 文件夹\n请用 quillmere-cli --help 查看说明。\n";
}

// Done and Failed have codes of their own; every other end falls through to kExitEarly.
int ExitCodeFor(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunOutcome::End::Done: return kExitDone;
    case RunOutcome::End::Failed: return kExitError;
    case RunOutcome::End::NothingToConvert:
    case RunOutcome::End::Declined:
    case RunOutcome::End::Refused:
    case RunOutcome::End::Stopped: break;
  }
  return kExitEarly;
}

// For example, done 3, count 10 and width 20 give filled 6 and percent 30: "[######--------------]
// 30%". The int64 products keep done * width from overflowing, and a count of zero returns ""
// before any division.
std::string ProgressBar(int32_t done, int32_t count, int width) {
  if (count <= 0 || width <= 0) return "";
  done = std::clamp(done, 0, count);
  const auto filled = static_cast<int>(int64_t{done} * width / count);
  const auto percent = static_cast<int>(int64_t{done} * 100 / count);
  const std::string digits = std::to_string(percent);
  std::string bar = "[";
  bar.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(width - filled), '-').append("] ");
  // The percent is right-aligned in three columns, so "5" becomes "  5" and "100" gets no padding.
  return bar.append(3 - std::min<size_t>(3, digits.size()), ' ').append(digits).append("%");
}

std::string ConsoleBytes(TextView text) { return PathToNative(text); }

// For example, "a\r\nb\r\n" first loses its closing CR LF, then becomes "a\nb" followed by the
// added "\n". A lone CR or LF is copied as it is.
std::string FormatMessage(TextView title, TextView text, TextView file) {
  // The message's CR LF breaks become the console's; a closing one adds nothing.
  while (text.ends_with(kCrLf)) text.remove_suffix(2);
  Text body;
  for (size_t k = 0; k < text.size(); ++k) {
    const bool crLf = text.substr(k, 2) == kCrLf;
    body.push_back(crLf ? kLf : text[k]);
    if (crLf) ++k;
  }
  std::string out = "【";
  out.append(ConsoleBytes(title)).append("】").append(ConsoleBytes(body)).append("\n");
  if (!file.empty()) out.append("（正在转换的文件：").append(ConsoleBytes(file)).append("）\n");
  return out;
}

// Written, Replaced and Unchanged cannot come from a dry run, but they print as "将写入" so that
// every value of the switch is covered.
std::string DryRunLine(const PageReport& report) {
  using Action = PageReport::Action;
  const bool index = report.kind == PageReport::Kind::Index;
  std::string line;
  switch (report.action) {
    case Action::Skipped: line = "跳过   "; break;
    case Action::WouldReplace: line = "将覆盖 "; break;
    case Action::WouldWrite:
    case Action::Written:
    case Action::Replaced:
    case Action::Unchanged: line = "将写入 "; break;
  }
  line += ConsoleBytes(report.page);
  // This opens the parenthesis; the next switch may add a clause, and the return closes it.
  line += index ? "（索引页" : "（来自 " + ConsoleBytes(report.source);
  switch (report.action) {
    case Action::Skipped: line += index ? "，内容没有变化" : "，网页不比源文件旧"; break;
    case Action::WouldReplace: line += "，网页已经存在，会询问是否覆盖"; break;
    case Action::WouldWrite:
    case Action::Written:
    case Action::Replaced:
    case Action::Unchanged: break;
  }
  return line + "）\n";
}

std::string LostCharactersText(TextView pagePath, size_t count) {
  return "【注意】页面 " + ConsoleBytes(pagePath) + " 中有 " + std::to_string(count) +
         " 个字符不在 GB2312 中，已写成“?”；用 -e utf-8 可保留它们。\n";
}

std::string LinksPassedOverText(size_t count) {
  return "【注意】有 " + std::to_string(count) + " 个链接指向所选文件夹以外的文件，已跳过，没有转换。\n";
}

// Surrounding whitespace is trimmed and ASCII case is ignored, so " YES\n" reads as Yes. Without
// `all`, "a" and "all" give no answer.
std::optional<Answer> ParseAnswer(std::string_view line, bool all) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  const std::string word = Lower(line);
  if (word == "y" || word == "yes" || word == "是") return Answer::Yes;
  if (word == "n" || word == "no" || word == "否") return Answer::No;
  if (all && (word == "a" || word == "all" || word == "全部是")) return Answer::YesToAll;
  return std::nullopt;
}

}  // namespace quill::cli
