#pragma once
// The run's texts for the user, each defined once: the run, the window and the
// console program all show them, character for character.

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

}  // namespace quill::msg
