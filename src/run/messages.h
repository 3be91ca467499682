#pragma once
// The run's texts for the user, each defined once: the run, the window and the
// console program all show them, character for character.

#include <cstdint>

#include "platform/text.h"

namespace quill::msg {

// Titles of the message boxes.
inline constexpr TextView kWarningTitle = u"警告！";
inline constexpr TextView kNoticeTitle = u"提示";

// Status line.
inline constexpr TextView kWait = u"请等待……";
inline constexpr TextView kNothingFound = u"没有找到可转换的文本和图片文件！";
inline constexpr TextView kDeclined = u"停下来研究一下！";
inline constexpr TextView kDone = u"已经干完！";
// Both the stop message and the status line it leaves.
inline constexpr TextView kStopped = u"转换过程被终止！";

// Messages and questions.
inline constexpr TextView kRefusedFormat = u"好超前的格式，处理不了，退出";
inline constexpr TextView kFileNotFound = u"找不到文件！";
inline constexpr TextView kQuitWhileRunning = u"转换没有完成！\r\n停止转换并退出程序吗？";

// Runs with the console's options. An update run adds how many files it has
// skipped to the per-file status and to the last one.
inline Text SkippedSoFar(int32_t count) { return u"（已跳过 " + Decimal(count) + u" 个）"; }
// A console run that found pages already holding their new bytes.
inline Text UnchangedPages(int32_t count) { return u"（" + Decimal(count) + u" 个网页没有变化，保留原样）"; }
inline Text IndexProgress(int32_t count, int32_t number) {
  return u"索引页总数 " + Decimal(count) + u" 正在写第 " + Decimal(number) + u" 个";
}
inline Text DryRunSummary(int32_t write, int32_t replace, int32_t skip) {
  return u"试运行：将写入 " + Decimal(write) + u" 个网页，将覆盖 " + Decimal(replace) + u" 个，跳过 " +
         Decimal(skip) + u" 个；没有改动任何文件。";
}
inline Text IndexClash(TextView indexPath, TextView source) {
  return u"索引页 " + Text(indexPath) + u" 会与 " + Text(source) + u" 的网页同名，没有写任何网页";
}

}  // namespace quill::msg
