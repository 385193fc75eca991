// The day entry editor.
//
// Choices made here:
// - A typed phrase goes through StorablePhrase (half-width blanks become full-width blanks, cut
//   to 18 bytes at a character boundary), so every stored line reads back as one entry.
// - A day with more than seven stored lines (a file edited by hand) shows its first seven; the
//   lines after them are kept as they are and written back after the day's new lines.
// - A day whose lines cannot all be known (some lie beyond the month table and the file cannot
//   be read again) is refused with a beep before anything is drawn; so is an unknown mode.
// - Insert mode on a day without lines offers "１行目", so the new line becomes the first one.
// - Texts are shown cut at a character boundary to the inside of the work-area frame (and to 50
//   bytes where the insert mode shows its lines), so a long text never runs over the frame.
#include "editing/day_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date_formats.h"
#include "calendar/dates.h"
#include "console/encoding.h"
#include "console/ui.h"
#include "data/category.h"
#include "data/fuzzy.h"
#include "data/model.h"
#include "data/schedule.h"
#include "data/settings.h"
#include "editing/compose.h"
#include "widgets/layout.h"
#include "widgets/line_input.h"
#include "widgets/message_box.h"
#include "widgets/popup.h"
#include "widgets/status.h"

namespace editing {
namespace {

constexpr int kLastLine = data::kMaxLinesPerDay - 1;  // index of line 7
constexpr int kDayLineSlots = 8;  // seven lines and the one an insertion pushes out

// Where the editor draws.
constexpr int kHeadingColumn = 20;
constexpr int kHeadingRow = 14;
constexpr int kLinesColumn = 3;
constexpr int kFirstLineRow = 15;
constexpr int kSentenceColumn = 3;
constexpr int kSentenceRow = 23;
constexpr console::ColorCode kSentenceColour = console::kWhite + console::kReverse;
constexpr std::size_t kShownTextBytes = 74;    // columns 5-78, inside the frame
constexpr std::size_t kInsertShownBytes = 50;  // what the insert mode shows of a stored line

// Where the category digit and the text stand in a stored line of each kind.
constexpr std::size_t kScheduleCategoryIndex = 11;
constexpr int kScheduleTextPosition = 18;  // 1-based, as CopySubstring counts
constexpr std::size_t kFuzzyCategoryIndex = 0;
constexpr std::size_t kFuzzyTextIndex = 6;

// The chain of lists, in the order in which entering a step clears the choices after it.
enum class Step {
  kLine,
  kCategory,
  kWhat,
  kWhen,
  kWhere,
  kWho,
  kSecret,
  kNotice,
  kCheckpoint,
  kConfirm,
  kWrite
};

// Checkpoint items.
constexpr int kCheckWrite = 0;
constexpr int kCheckRedo = 1;
constexpr int kCheckNextLine = 2;

// A number and a text as "%2d%-Ns" print them.
std::string NumberedText(int number, std::string_view text, std::size_t width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%2d", number);
  std::string out = digits;
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
  return out;
}

// A text cut at a character boundary to at most n bytes.
std::string_view CutText(std::string_view text, std::size_t n) {
  return text.substr(0, console::SjisCutLength(text, n));
}

// The category whose digit stands at the index of a stored line; -1 when there is none.
int CategoryDigit(std::string_view line, std::size_t index) {
  if (index >= line.size() || line[index] < '0' || line[index] > '9') return -1;
  return line[index] - '0';
}

// The what-list of a category, to be written into: 0 work, 1 private, anything else other.
data::PhraseList& WhatList(data::Model& model, int category) {
  data::Settings& s = model.settings;
  if (category == data::kCategoryWork) return s.work;
  if (category == data::kCategoryPrivate) return s.private_list;
  return s.other;
}

// One visit of the editor: the lines of the day, the choices of the line being composed and
// the step of the chain of lists.
class DayEditor {
 public:
  DayEditor(console::Ui& ui, data::Model& model, const EditedDay& edited, int mode)
      : ui(ui),
        model(model),
        year_(edited.date.year),
        month_(edited.date.month),
        day_(edited.date.day),
        weekday_index_(edited.weekday_index),
        marker_(edited.marker),
        mode_(mode) {}

  // Loads the lines and runs the lists until the user leaves or the lines are written.
  EditOutcome Run() {
    std::vector<std::string> loaded;
    if (mode_ == kEditFuzzy) {
      loaded = data::ReadFuzzyFile(model.fuzzy).lines;
    } else {
      auto stored = data::LinesOfDay(model.schedule, year_, month_, day_);
      if (!stored) {
        widgets::Beep(ui);
        return EditOutcome::Of(data::EditResult::kNothing);
      }
      loaded = std::move(*stored);
    }
    if (static_cast<int>(loaded.size()) > data::kMaxLinesPerDay) {
      hidden_.assign(loaded.begin() + data::kMaxLinesPerDay, loaded.end());
      loaded.resize(data::kMaxLinesPerDay);
    }
    Open(loaded);

    // The lists of the chain in the order of the steps, from kCategory to kConfirm.
    static constexpr std::array<void (DayEditor::*)(Step&), 9> kLists = {
        &DayEditor::CategoryStep, &DayEditor::WhatStep,       &DayEditor::WhenStep,
        &DayEditor::WhereStep,    &DayEditor::WhoStep,        &DayEditor::SecretStep,
        &DayEditor::NoticeStep,   &DayEditor::CheckpointStep, &DayEditor::ConfirmStep};
    Step step = Step::kLine;
    for (;;) {
      if (step == Step::kWrite) return Write();
      if (step == Step::kLine) {
        if (!LineStep(step)) return EditOutcome::Of(data::EditResult::kNothing);
        continue;
      }
      (this->*kLists[static_cast<std::size_t>(step) - static_cast<std::size_t>(Step::kCategory)])(
          step);
    }
  }

 private:
  console::Ui& ui;
  data::Model& model;
  // Draws the work area with the heading and the loaded lines, and saves it for the lists.
  void Open(const std::vector<std::string>& loaded) {
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    widgets::DrawWorkAreaFrame(ui);
    std::string heading;
    if (mode_ == kEditFuzzy) {
      heading = "ファジーな予定"_sj;
    } else {
      heading =
          calendar::ShortDateHeading(model.settings.calendar, year_, month_, day_, weekday_index_);
    }
    console::PutText(ui, heading, kHeadingColumn, kHeadingRow, console::kWhite);

    for (std::size_t i = 0; i < loaded.size(); ++i) {
      lines_[i] = loaded[i];
      const int index = static_cast<int>(i);
      ShowLine(index, CutText(TextOf(lines_[i]), kShownTextBytes), 10,
               CategoryDigit(lines_[i], CategoryIndex()));
    }
    last_ = static_cast<int>(loaded.size()) - 1;
    current_ = std::min(static_cast<int>(loaded.size()), kLastLine);
    composed_ = !loaded.empty();
    console::SaveScreen(ui, ui.screen.EditScreenSave);
  }

  std::size_t CategoryIndex() const {
    return mode_ == kEditFuzzy ? kFuzzyCategoryIndex : kScheduleCategoryIndex;
  }

  // The text field of a stored line of the editor's kind.
  std::string_view TextOf(std::string_view line) const {
    const std::size_t at =
        mode_ == kEditFuzzy ? kFuzzyTextIndex : static_cast<std::size_t>(kScheduleTextPosition - 1);
    return at < line.size() ? line.substr(at) : std::string_view();
  }

  // Shows line `index` with its number at its row in its category's colour.
  void ShowLine(int index, std::string_view text, std::size_t width, int category) {
    console::PutText(ui, NumberedText(index + 1, text, width), kLinesColumn, kFirstLineRow + index,
                     data::CategoryColour(category));
  }

  // Clears the choice of the step and of every later step, as entering the step does.
  void ClearFrom(Step step) {
    if (step <= Step::kCategory) category_ = 0;
    if (step <= Step::kWhat) what_ = 0;
    if (step <= Step::kWhen) when_ = 0;
    if (step <= Step::kWhere) where_ = 0;
    if (step <= Step::kWho) who_ = 0;
    if (step <= Step::kSecret) secret_ = 0;
    if (step <= Step::kNotice) notice_ = 0;
  }

  // Reads a typed phrase into a list slot; false when the line was empty.
  bool TypePhrase(std::string& slot) {
    std::string typed;
    if (widgets::InputLine(ui, widgets::kInputWithSwitch, typed) == 0) return false;
    slot = StorablePhrase(typed);
    return true;
  }

  // The line list; false when the user leaves the editor.
  bool LineStep(Step& step) {
    static const std::array<std::string_view, data::kMaxLinesPerDay> kLineItems = {
        "１行目"_sj, "２行目"_sj, "３行目"_sj, "４行目"_sj, "５行目"_sj, "６行目"_sj, "７行目"_sj};
    std::string_view title = "新規/変更モード"_sj;
    int shown = std::min(last_ + 1, kLastLine);
    if (mode_ == kEditInsert) {
      title = "挿入モード"_sj;
      shown = std::max(last_, 0);
    } else if (mode_ == kEditFuzzy) {
      title = "ファジーモード"_sj;
    }
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    const widgets::ListChoice r =
        widgets::SelectFromList(ui, title, console::kYellow, kLineItems, shown, 35, 4);
    if (r.Is(widgets::MenuKey::kLeft) || r.Is(widgets::MenuKey::kEsc)) return false;
    if (r.Is(widgets::MenuKey::kTab)) {
      if (composed_) {
        step = Step::kCheckpoint;
      } else {
        ClearFrom(Step::kCategory);
        possessive_ = 0;
      }
      return true;
    }
    current_ = r.Item();
    ClearFrom(Step::kCategory);
    step = Step::kCategory;
    return true;
  }

  // The category list; entered through "やり直し" it keeps the choices.
  void CategoryStep(Step& step) {
    if (!keep_choices_) ClearFrom(Step::kCategory);
    keep_choices_ = false;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    const widgets::ListChoice r = widgets::SelectFromList(
        ui, "基本選択"_sj, console::kRed, {"仕事"_sj, "プライベート"_sj, "その他"_sj}, 2, 37, 6);
    if (r.Is(widgets::MenuKey::kLeft)) {
      category_ = 0;
      step = Step::kLine;
    } else if (r.Is(widgets::MenuKey::kEsc)) {
      step = Step::kLine;
    } else if (r.Is(widgets::MenuKey::kTab)) {
      category_ = saved_category_;
      step = Step::kCheckpoint;
    } else {
      category_ = r.Item();
      step = Step::kWhat;
    }
  }

  // The what list of the category; item 0 asks for a typed phrase.
  void WhatStep(Step& step) {
    ClearFrom(Step::kWhat);
    data::PhraseList& list = WhatList(model, category_);
    list.items[0] = "キーボード入力"_sj;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    const widgets::ListChoice r = widgets::SelectFromList(
        ui, "何の用事？"_sj, data::CategoryColour(category_), list.items, list.count, 39, 0);
    if (r.Is(widgets::MenuKey::kLeft) || r.Is(widgets::MenuKey::kEsc)) {
      step = Step::kCategory;
      return;
    }
    if (r.Is(widgets::MenuKey::kTab)) return;  // what stays 0; the list again
    const int item = r.Item();
    if (item == 0 && !TypePhrase(list.items[0])) return;
    what_ = item;
    step = Step::kWhen;
  }

  // Shows a when, where or who list with its item 1 set to "キーボード入力".
  widgets::ListChoice ShowChoiceList(data::PhraseList& list, std::string_view title,
                                     console::ColorCode colour, int column) {
    list.items[1] = "キーボード入力"_sj;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    return widgets::SelectFromList(ui, title, colour, list.items, list.count, column, 0);
  }

  // The item a list result stands for; → on an item sets the list's flag, → on "指定なし"
  // clears it, RETURN leaves it as it was.
  static int ChoiceWithRightFlag(widgets::ListChoice r, int& flag) {
    if (r.Is(widgets::MenuKey::kRight)) flag = r.index > 0 ? 1 : 0;
    return r.Item();
  }

  // One of the when, where and who lists: ← and ESC go back, TAB to the check-point list, and
  // the chosen item (item 1 typed in first) on to the next list; → sets the list's flag where it
  // has one (→ on "指定なし" clears it).
  void PhraseStep(Step& step, data::PhraseList& list, std::string_view title,
                  console::ColorCode colour, int column, int* right_flag, int& choice, Step back,
                  Step next) {
    const widgets::ListChoice r = ShowChoiceList(list, title, colour, column);
    if (r.Is(widgets::MenuKey::kLeft) || r.Is(widgets::MenuKey::kEsc)) {
      step = back;
      return;
    }
    if (r.Is(widgets::MenuKey::kTab)) {
      step = Step::kCheckpoint;
      return;
    }
    const int item = right_flag != nullptr ? ChoiceWithRightFlag(r, *right_flag) : r.Item();
    if (item == 1 && !TypePhrase(list.items[1])) return;
    choice = item;
    step = next;
  }

  // The when list; → sets the no-から flag.
  void WhenStep(Step& step) {
    ClearFrom(Step::kWhen);
    PhraseStep(step, model.settings.when, "いつ？"_sj, console::kCyan, 41, &no_kara_, when_,
               Step::kWhat, Step::kWhere);
  }

  // The where list.
  void WhereStep(Step& step) {
    ClearFrom(Step::kWhere);
    PhraseStep(step, model.settings.where, "どこ？"_sj, console::kYellow, 43, nullptr, where_,
               Step::kWhen, Step::kWho);
  }

  // The who list; → asks for the possessive form.
  void WhoStep(Step& step) {
    ClearFrom(Step::kWho);
    possessive_ = 0;
    PhraseStep(step, model.settings.who, "誰？"_sj, console::kWhite, 45, &possessive_, who_,
               Step::kWhere, Step::kSecret);
  }

  // The secret and notice lists: "指定なし" or the flag's item.
  void FlagStep(Step& step, std::string_view title, console::ColorCode colour,
                std::string_view item, int column, int& flag, Step back, Step next) {
    ClearFrom(step);
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    const widgets::ListChoice r =
        widgets::SelectFromList(ui, title, colour, {"指定なし"_sj, item}, 1, column, 8);
    if (r.Is(widgets::MenuKey::kLeft) || r.Is(widgets::MenuKey::kEsc)) {
      step = back;
      return;
    }
    flag = r.Is(widgets::MenuKey::kTab) ? 0 : r.Item();
    step = next;
  }

  // The secret list, then the notice list.
  void SecretStep(Step& step) {
    FlagStep(step, "シークレット指定"_sj, console::kMagenta, "シークレット"_sj, 47, secret_,
             Step::kWho, Step::kNotice);
  }
  void NoticeStep(Step& step) {
    FlagStep(step, "予告指定"_sj, console::kWhite, "予告"_sj, 48, notice_, Step::kSecret,
             Step::kCheckpoint);
  }

  // Composes and shows the sentence, then the check-point list.
  void CheckpointStep(Step& step) {
    composed_ = true;
    ComposeSentence(model, category_, what_, when_, where_, who_, possessive_, no_kara_, sentence_);
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    console::PutText(ui, sentence_, kSentenceColumn, kSentenceRow, kSentenceColour);
    const int shown = mode_ == kEditInsert ? kCheckRedo : kCheckNextLine;
    const widgets::ListChoice r =
        widgets::SelectFromList(ui, "チェックポイント"_sj, console::kRed,
                                {"書き込み"_sj, "やり直し"_sj, "次行設定"_sj}, shown, 49, 10);
    if (r.Is(widgets::MenuKey::kLeft) || r.Is(widgets::MenuKey::kEsc)) {
      step = Step::kNotice;
      return;
    }
    const int item = r.Is(widgets::MenuKey::kTab) ? kCheckWrite : r.Item();
    if (item == kCheckRedo) {
      saved_category_ = category_;
      keep_choices_ = true;
      step = Step::kCategory;
      return;
    }
    StoreLine();
    if (item == kCheckNextLine && current_ < kLastLine) {
      ++current_;
      step = Step::kLine;
    } else {
      step = Step::kConfirm;
    }
  }

  // Puts the composed line into the day's lines and shows them.
  void StoreLine() {
    if (mode_ == kEditFuzzy) {
      Replace(data::FormatFuzzyLine(category_, secret_, notice_, sentence_));
    } else {
      const std::string line =
          data::FormatScheduleEntry({year_, month_, day_, category_, secret_, notice_, sentence_});
      if (mode_ == kEditInsert) {
        Insert(line);
      } else {
        Replace(line);
      }
    }
  }

  // Modes 0 and 2: the line replaces the current line or is added after the last.
  void Replace(const std::string& line) {
    lines_[static_cast<std::size_t>(current_)] = line;
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    ShowLine(current_, CutText(sentence_, kShownTextBytes), 50, category_);
    console::SaveScreen(ui, ui.screen.EditScreenSave);
    last_ = std::max(last_, current_);
  }

  // Mode 1: the line goes before the current line; a line pushed past the seventh is dropped.
  void Insert(const std::string& line) {
    for (int k = last_; k >= current_; --k)
      lines_[static_cast<std::size_t>(k + 1)] = lines_[static_cast<std::size_t>(k)];
    lines_[static_cast<std::size_t>(current_)] = line;
    last_ = std::min(last_ + 1, kLastLine);
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    for (int k = 0; k <= last_; ++k) {
      const std::string& stored = lines_[static_cast<std::size_t>(k)];
      const std::string text = console::CopySubstring(stored, kScheduleTextPosition,
                                                      static_cast<int>(kInsertShownBytes));
      ShowLine(k, CutText(text, kInsertShownBytes), 50,
               CategoryDigit(stored, kScheduleCategoryIndex));
    }
    console::SaveScreen(ui, ui.screen.EditScreenSave);
  }

  // The confirmation, after a beep; TAB beeps and asks again.
  void ConfirmStep(Step& step) {
    widgets::Beep(ui);
    console::RestoreScreen(ui, ui.screen.EditScreenSave);
    const widgets::ListChoice r = widgets::AskConfirmation(ui, "書込み再確認"_sj);
    if (r.Is(widgets::MenuKey::kTab)) return;
    step = r.Item() == 0 ? Step::kWrite : Step::kCheckpoint;
  }

  // Writes the lines under the busy banner and gives the editor's result. When the write fails
  // and says why, the user may try it again with the same lines ("もう一度") or drop them.
  EditOutcome Write() {
    for (;;) {
      console::RestoreScreen(ui, ui.screen.EditScreenSave);
      widgets::ShowBusyBanner(ui, widgets::kBusyWriting);
      std::vector<std::string> lines(lines_.begin(), lines_.begin() + (last_ + 1));
      if (mode_ == kEditFuzzy) {
        const data::FuzzyWriteResult written =
            data::WriteFuzzyFile(model.fuzzy, lines, model.Writes());
        if (written == data::FuzzyWriteResult::kFailed && widgets::HasFailureToShow(model)) {
          if (widgets::AskRetryAfterFailure(ui, model.write_failure)) continue;
        } else {
          widgets::Written(ui, model, written);
        }
        return EditOutcome::Marker(marker_);
      }
      lines.insert(lines.end(), hidden_.begin(), hidden_.end());
      const data::RewriteResult written =
          model.schedule.ScheduleFileMissing == 1
              ? data::CreateScheduleFile(model.schedule, year_, month_, day_, lines, model.Writes())
              : data::ReplaceDayByPosition(model.schedule, year_, month_, day_, lines,
                                           model.Writes());
      if (written != data::RewriteResult::kOk && written != data::RewriteResult::kConflict &&
          widgets::HasFailureToShow(model)) {
        if (widgets::AskRetryAfterFailure(ui, model.write_failure)) continue;
        return EditOutcome::Marker(marker_);
      }
      if (!widgets::Written(ui, model, written)) return EditOutcome::Marker(marker_);
      return EditOutcome::Marker(
          data::CategoryColour(CategoryDigit(lines_[0], kScheduleCategoryIndex)));
    }
  }

  const int year_;
  const int month_;
  const int day_;
  const int weekday_index_;
  const console::ColorCode marker_;
  const int mode_;

  std::array<std::string, kDayLineSlots> lines_;
  std::vector<std::string> hidden_;  // the day's stored lines after the seventh, kept as they are
  int last_ = -1;
  int current_ = 0;
  bool composed_ = false;

  int category_ = 0;
  int what_ = 0;
  int when_ = 0;
  int where_ = 0;
  int who_ = 0;
  int secret_ = 0;
  int notice_ = 0;
  int no_kara_ = 0;  // kept from line to line until → on the when list changes it
  int possessive_ = 0;
  int saved_category_ = 0;
  bool keep_choices_ = false;  // the category list was entered through "やり直し"
  std::string sentence_;
};

}  // namespace

EditOutcome EditDay(console::Ui& ui, data::Model& model, const EditedDay& edited, int mode) {
  if (mode != kEditNewOrChange && mode != kEditInsert && mode != kEditFuzzy) {
    widgets::Beep(ui);
    return EditOutcome::Of(data::EditResult::kNothing);
  }
  return DayEditor(ui, model, edited, mode).Run();
}

}  // namespace editing
