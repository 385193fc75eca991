// Boxes that tell the user something in words: a write that failed and why (with もう一度 and
// 中止 where composed lines would be lost), the wait for a directory lock another program holds,
// and the notice of lines the program keeps without reading them.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "console/ui.h"
#include "data/files.h"
#include "data/model.h"

namespace widgets {

// Draws the lines (Shift-JIS) in a yellow box of line pieces, centred, from row `top`.
void DrawMessageBox(console::Ui& ui, std::span<const std::string> lines, int top);

// Shows the lines and "どれかキーを押して下さい....." in a box until a key is pressed; keys typed
// before the box could be seen do not close it. The screen under the box comes back.
void ShowMessage(console::Ui& ui, std::span<const std::string> lines);

// The words for a failed write: "書き込めませんでした: 空き容量がありません" and the like.
std::string WriteFailureText(const data::WriteFailure& failure);

// Shows why the write failed in a box that any key closes.
void ShowWriteFailure(console::Ui& ui, const data::WriteFailure& failure);

// Shows why the write of lines just composed failed and asks "もう一度" or "中止"; true for
// "もう一度". Its answer writes, so keys typed before it could be seen are discarded.
bool AskRetryAfterFailure(console::Ui& ui, const data::WriteFailure& failure);

// How long a write waits for another program's directory lock before it says so.
inline constexpr std::chrono::milliseconds kLockQuietWait{2000};

// The screens' way of waiting for a directory lock another program holds: quiet for
// kLockQuietWait, then "他のYOTEIKAが使用中です…" in a box, trying again until the lock is free
// or the user presses ESC (the write is then given up). The box goes when the wait ends.
data::LockWait LockWaitBox(console::Ui& ui);

}  // namespace widgets
