/*
 * Puts yellow boxes of text over the screen and waits for the user's answer. The message and retry
 * boxes keep one order: save the screen, draw, beep, discard keys typed so far, then read, so an
 * earlier key cannot answer. LockWaitBox instead returns a function meant to be called repeatedly
 * during a wait, which keeps its saved screen between calls.
 */
#include "widgets/message_box.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "widgets/line_chars.h"
#include "widgets/popup.h"
#include "widgets/saved_screen.h"

namespace widgets {
namespace {

constexpr int kScreenColumns = 80;
constexpr int kMessageTopRow = 8;
constexpr int kRetryColumn = 51;
constexpr int kRetryRow = 13;
constexpr std::chrono::milliseconds kLockPoll{100};  // a key wait between two tries of the lock

std::string_view KeyPrompt() { return "どれかキーを押して下さい....."_sj; }

// Waits for any key.
void WaitAnyKey(console::Ui& ui) {
  while (!console::ReadKeyPress(ui, std::nullopt)) {
  }
}

}  // namespace

void DrawMessageBox(console::Ui& ui, std::span<const std::string> lines, int top) {
  std::size_t inside = 0;
  for (const auto& line : lines) inside = std::max(inside, line.size());
  inside += 2;
  // Each piece is two columns wide, so an odd width is rounded up. A longest line of 21 bytes
  // gives 23 inside, 12 pieces and a 28-column box at column 26; 74 bytes is the longest that
  // still fits 80 columns.
  const int pieces = static_cast<int>((inside + 1) / 2);
  const int column = (kScreenColumns - (pieces + 2) * 2) / 2;
  console::PutText(ui, PieceTop(pieces), column, top, console::kYellow);
  int row = top + 1;
  for (const auto& line : lines) {
    std::string padded = " " + line;
    padded.resize(static_cast<std::size_t>(pieces) * 2, ' ');
    const std::string framed = PieceRow(padded);
    console::PutText(ui, framed, column, row, console::kYellow);
    // Repaints just the text in white, past the two-column edge and one blank.
    console::PutText(ui, line, column + 3, row, console::kWhite);
    ++row;
  }
  console::PutText(ui, PieceBottom(pieces), column, row, console::kYellow);
}

void ShowMessage(console::Ui& ui, std::span<const std::string> lines) {
  console::ScreenSaveSlot slot;
  const SavedScreen saved(ui, slot);
  std::vector<std::string> shown(lines.begin(), lines.end());
  shown.emplace_back(KeyPrompt());
  DrawMessageBox(ui, shown, kMessageTopRow);
  Beep(ui);
  console::FlushKeyboardUntilSeen(ui);
  WaitAnyKey(ui);
}

std::string WriteFailureText(const data::WriteFailure& failure) {
  using Reason = data::WriteFailure::Reason;
  const std::string failed(failure.reason == Reason::kLockAbandoned ? "書き込みを中止しました: "_sj
                                                                    : "書き込めませんでした: "_sj);
  // Reasons with words of their own return here; kNone and kSystem leave the switch and are
  // explained by the errno value below.
  switch (failure.reason) {
    case Reason::kDirectory:
      return failed + failure.file + std::string(" がディレクトリです"_sj);
    case Reason::kNotRegular:
      return failed + failure.file + std::string(" は普通のファイルではありません"_sj);
    case Reason::kUnreadable:
      return failed + failure.file + std::string(" を読み込めません"_sj);
    case Reason::kLockAbandoned:
      return failed + std::string("他のYOTEIKAが使用中です"_sj);
    case Reason::kNone:
    case Reason::kSystem:
      break;
  }
  switch (failure.error) {
    case ENOSPC:
    case EDQUOT:
      return failed + std::string("空き容量がありません"_sj);
    case EACCES:
    case EPERM:
    case EROFS:
      return failed + std::string("書き込みが許可されていません"_sj);
    case EISDIR:
      return failed + failure.file + std::string(" がディレクトリです"_sj);
    case EFBIG:
      return failed + std::string("ファイルが大きすぎます"_sj);
    case EIO:
      return failed + std::string("入出力エラーです"_sj);
    default:
      return failed + std::string("エラー "_sj) + std::to_string(failure.error);
  }
}

void ShowWriteFailure(console::Ui& ui, const data::WriteFailure& failure) {
  const std::string lines[] = {WriteFailureText(failure)};
  ShowMessage(ui, lines);
}

bool AskRetryAfterFailure(console::Ui& ui, const data::WriteFailure& failure) {
  console::ScreenSaveSlot slot;
  const SavedScreen saved(ui, slot);
  const std::string lines[] = {WriteFailureText(failure),
                               std::string("入力した行はまだ書き込まれていません"_sj)};
  DrawMessageBox(ui, lines, kMessageTopRow);
  Beep(ui);
  console::FlushKeyboardUntilSeen(ui);
  const ListChoice r = SelectFromList(ui, "どうしますか？"_sj, console::kYellow,
                                      {"もう一度"_sj, "中止"_sj}, 1, kRetryColumn, kRetryRow);
  // Only RETURN on the first item has code 0. On that item → gives 100, and ←, TAB and ESC give
  // 77, 88 and 99, so TAB gives up here although IsYes counts it as a yes.
  return r.Code() == 0;
}

data::LockWait LockWaitBox(console::Ui& ui) {
  // The box's state lives as long as the function object: the screen under it while it shows.
  struct Shown {
    std::optional<console::ScreenSaveSlot> under;
  };
  // Copies of the returned function share this state, so each knows whether a box is up. The
  // function holds ui by reference, so ui must outlive it.
  auto shown = std::make_shared<Shown>();
  return [&ui, shown](std::chrono::milliseconds waited) {
    // Below 2000 ms the call returns without pausing, after removing a box left up by an earlier
    // call.
    if (waited < kLockQuietWait) {
      if (shown->under) {
        console::RestoreScreen(ui, *shown->under);
        shown->under.reset();
      }
      return true;
    }
    // Saves only while no box is up; a second save would store the box itself as the screen to
    // restore.
    if (!shown->under) {
      shown->under.emplace();
      console::SaveScreen(ui, *shown->under);
      const std::string lines[] = {std::string("他のYOTEIKAが使用中です…"_sj),
                                   std::string("空くまで待ちます (ESCで中止)"_sj)};
      DrawMessageBox(ui, lines, kMessageTopRow);
    }
    // This read is also the pause between tries, up to 100 ms; keys other than ESC are swallowed
    // and the wait goes on.
    const auto key = console::ReadKeyPress(ui, kLockPoll);
    if (key && key->code == console::kKeyEsc) {
      console::RestoreScreen(ui, *shown->under);
      shown->under.reset();
      return false;
    }
    return true;
  };
}

}  // namespace widgets
