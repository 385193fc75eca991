// Adding the imported lines to the data files: YOTEIKA.DAT through the schedule rewrite with a
// rule of its own, YOTEIKA.CAL and YOTEIKA.fzy through their atomic writers, all under one
// hold of the directory lock. A dry run reads the files the same way and writes nothing.
#include <algorithm>
#include <map>
#include <optional>

#include "console/encoding.h"
#include "data/category.h"
#include "data/files.h"
#include "data/fuzzy.h"
#include "data/recurring_format.h"
#include "data/schedule_file.h"
#include "data/schedule_store.h"
#include "ical/import.h"
#include "ical/imported_items.h"

namespace ical {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFullDaysShown = 5;

// What became of one line to add.
enum class LineOutcome { kPending, kAdded, kPresent, kFull };

// The import's rule for YOTEIKA.DAT: before the first line after a day (or at the end), the
// day's imported lines that are not there yet, while the day holds fewer than seven lines.
class ImportRule final : public data::RewriteRule {
 public:
  // Groups the imported lines by day as indexes into lines, so that Flush can record each result
  // at the line's own index in outcomes. Both vectors are kept by reference: they must outlive the
  // rule, and outcomes needs one element for each line.
  ImportRule(const std::vector<EntryLine>& lines, std::vector<LineOutcome>& outcomes)
      : lines_(lines), outcomes_(outcomes) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const calendar::Date& d = lines[i].date;
      days_[data::DateKey(d.year, d.month, d.day)].push_back(i);
    }
    // A day's lines in their places; lines without a place after them, as they came.
    for (auto& [key, indexes] : days_) {
      std::stable_sort(indexes.begin(), indexes.end(), [&lines](std::size_t a, std::size_t b) {
        return lines[a].place < lines[b].place;
      });
    }
    // Set only once days_ is filled, because begin() taken from the empty map would be end() and
    // no day would ever be flushed.
    next_ = days_.begin();
  }

  // Relies on stored lines arriving in ascending date order. Days before the current line are
  // flushed first, which puts their new lines behind the last stored line of their own day. With
  // stored lines on 1 and 3 May and imports for 1, 2 and 4 May, the line of 3 May flushes the 1st
  // and 2nd; the 4th waits for AtEnd or a later line.
  Action OnLine(const data::ScheduleEntry& entry, data::RewriteOutput& out) override {
    const int key = data::DateKey(entry);
    while (next_ != days_.end() && next_->first < key) Flush(out);
    // Only a day that has imports pending is counted; its total and its texts are what Flush
    // checks against.
    if (next_ != days_.end() && next_->first == key) {
      ++held_;
      ++held_texts_[entry.text];
    }
    return Action::kCopy;
  }

  void AtEnd(data::RewriteOutput& out) override {
    while (next_ != days_.end()) Flush(out);
  }

 private:
  // Settles each import of the day next_ points at, then moves on to the following day. Must not
  // be called with next_ at the end of days_.
  void Flush(data::RewriteOutput& out) {
    for (const std::size_t i : next_->second) {
      const EntryLine& line = lines_[i];
      // Lines are matched by text alone, so a stored line with another category or flag still
      // counts as the same one. Each stored line answers for one import: with one "A" stored and
      // two imported, the first is kPresent and the second is added.
      int& same = held_texts_[line.text];
      // Tested before the limit, so a line that is already there is reported as present even when
      // its day is full.
      if (same > 0) {
        --same;
        outcomes_[i] = LineOutcome::kPresent;
      } else if (held_ >= data::kMaxLinesPerDay) {
        outcomes_[i] = LineOutcome::kFull;
      } else {
        data::ScheduleEntry e;
        e.year = line.date.year, e.month = line.date.month, e.day = line.date.day;
        e.category = line.category, e.secret = line.secret, e.notice = line.notice;
        e.text = line.text;
        out.Insert(data::FormatScheduleEntry(e));
        // Added lines use up room too: a day with five stored lines and four new ones takes two
        // and marks the other two kFull. The text does not go into held_texts_, so equal imports
        // never match each other.
        ++held_;
        outcomes_[i] = LineOutcome::kAdded;
      }
    }
    ++next_;
    // The counts belong to one day. Several days can be flushed in a row without a stored line
    // between them, so anything left here would count against the next day.
    held_ = 0;
    held_texts_.clear();
  }

  const std::vector<EntryLine>& lines_;
  std::vector<LineOutcome>& outcomes_;
  // Date key to indexes into lines_; the map's order is the order in which days are written.
  std::map<int, std::vector<std::size_t>> days_;
  // The first day not yet flushed; it only moves forward, so one rule object serves one pass over
  // the file.
  std::map<int, std::vector<std::size_t>>::iterator next_;
  int held_ = 0;                           // lines of the next day, stored and added
  std::map<std::string, int> held_texts_;  // its stored lines by text, not yet matched
};

// Carries out one import: each step compares its lines with what its file holds, notes the result
// in the item's record and writes the file unless this is a dry run. Report then turns the records
// into text.
class Applier {
 public:
  Applier(ImportedItems& items, bool dry_run, ImportReport& report)
      : items_(items), dry_run_(dry_run), report_(report) {}

  // The lock is taken before the first read and held until the report is done, so the comparison
  // and the write see the same files. The first failing step stops the later ones, but files
  // written before it stay written.
  void Run() {
    std::optional<data::DirectoryLock> lock;
    if (!dry_run_) lock.emplace();
    // Points at a local of Run, so access_ is usable only until Run returns.
    access_.held = lock ? &*lock : nullptr;
    bool ok = ApplyEntries();
    ok = ok && ApplyRecurring();
    ok = ok && ApplyPlans();
    Report(ok);
  }

 private:
  bool ApplyEntries() {
    std::vector<LineOutcome> outcomes(items_.entries.size(), LineOutcome::kPending);
    ImportRule rule(items_.entries, outcomes);
    if (items_.entries.empty()) return true;
    if (dry_run_) {
      // The same rule is driven by hand over the reader. Its output is dropped and only the
      // outcomes are kept, so the forecast follows the same matching and limit as a real run.
      data::ScheduleFileReader reader(data::ScheduleFileReader::kReadOnly);
      data::RewriteOutput out;
      for (data::ScheduleEntry e; reader.Next(e);) rule.OnLine(e, out);
      rule.AtEnd(out);
      if (reader.Failed()) return Failed("YOTEIKA.DAT を読めません"_sj);
    } else {
      data::ScheduleState state;  // no month loaded: the rule only adds lines
      data::RewriteResult result = data::ScheduleRewrite(state, rule, access_);
      // There is no file to rewrite, so AtEnd alone flushes all the days and its output becomes
      // the whole new file. Output that is not Ok is turned down before anything is written.
      if (result == data::RewriteResult::kMissing) {
        data::RewriteOutput out;
        rule.AtEnd(out);
        result = !out.Ok() ? data::RewriteResult::kRejected
                 : data::WriteFileAtomically(data::DataFileName(data::kScheduleFileName),
                                             out.Bytes(), access_)
                     ? data::RewriteResult::kOk
                     : data::RewriteResult::kIoError;
      }
      // Returning here keeps the outcomes out of the records, so Report does not claim lines that
      // were never stored.
      if (result != data::RewriteResult::kOk) {
        std::fill(outcomes.begin(), outcomes.end(), LineOutcome::kPending);
        return Failed("YOTEIKA.DAT に書き込めませんでした. 何も書き込んでいません"_sj);
      }
    }
    // One item may own several lines, so outcomes are summed up for each item.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      ItemRecord& r = items_.records[items_.entries[i].item];
      switch (outcomes[i]) {
        case LineOutcome::kAdded:
          ++r.added;
          ++added_entries_;
          break;
        case LineOutcome::kPresent:
          ++r.present;
          break;
        case LineOutcome::kFull:
          // Only the last noted date is compared, so successive lines of an item on the same full
          // day name that day once.
          if (r.full.empty() || !(r.full.back() == items_.entries[i].date))
            r.full.push_back(items_.entries[i].date);
          break;
        case LineOutcome::kPending:
          break;
      }
    }
    return true;
  }

  bool ApplyRecurring() {
    if (items_.recurring.empty()) return true;
    const auto name = data::FindFileNoCase(data::kRecurringFileName);
    std::string bytes;
    if (name) {
      const auto read = data::ReadWholeFile(*name);
      if (!read) return Failed("YOTEIKA.CAL を読めません"_sj);
      bytes = *read;
    }
    // Counts whole lines here, rule and text together, so the same text under another rule is a
    // new line.
    std::map<std::string, int> held;
    for (const std::string& line : data::RecurringFileLines(bytes)) ++held[line];
    std::vector<const CalendarLine*> lines;
    for (const CalendarLine& line : items_.recurring) lines.push_back(&line);
    std::stable_sort(lines.begin(), lines.end(), [](const CalendarLine* a, const CalendarLine* b) {
      return a->place < b->place;
    });
    // Collected apart from the old contents, so that an import with nothing new leaves the file
    // untouched.
    std::string added;
    for (const CalendarLine* next : lines) {
      const CalendarLine& line = *next;
      ItemRecord& r = items_.records[line.item];
      if (int& same = held[line.line]; same > 0) {
        --same;
        ++r.present;
        continue;
      }
      added.append(line.line).append(kLineEnd);
      ++r.added;
      ++added_recurring_;
    }
    if (added.empty() || dry_run_) return true;
    // The new lines go after the last line, before an end-of-file mark.
    const std::size_t mark = data::BeforeEndMark(bytes).size();
    std::string content = bytes.substr(0, mark);
    // A last line without a line end would run into the first new one: "A" plus "B" must become
    // "A\r\nB\r\n". An empty file gets no leading blank line.
    if (!content.empty() && content.back() != '\n') content.append(kLineEnd);
    content += added;
    content += bytes.substr(mark);
    // Keeps the spelling found on disk; where file names are case-sensitive, the standard name
    // could create a second file beside it.
    const std::string file = name ? *name : std::string(data::kRecurringFileName);
    if (!data::WriteFileAtomically(file, content, file, access_)) {
      // The counts were raised before the write, so a failed write has to take them back.
      for (const CalendarLine& line : items_.recurring) items_.records[line.item].added = 0;
      added_recurring_ = 0;
      return Failed("YOTEIKA.CAL に書き込めませんでした"_sj);
    }
    return true;
  }

  bool ApplyPlans() {
    if (items_.plans.empty()) return true;
    std::vector<const PlanLine*> plans;
    for (const PlanLine& p : items_.plans) plans.push_back(&p);
    std::stable_sort(plans.begin(), plans.end(),
                     [](const PlanLine* a, const PlanLine* b) { return a->place < b->place; });
    data::FuzzySeen seen;
    // What the read leaves in seen goes to WriteFuzzyFile below, so the read must come first and
    // both must use the same object.
    const data::FuzzyFile file = data::ReadFuzzyFile(seen);
    // A file that is found but cannot be read ends the step here, before a write could replace it.
    if (data::FindFileNoCase(data::kFuzzyFileName) &&
        !data::ReadWholeFile(*data::FindFileNoCase(data::kFuzzyFileName)))
      return Failed("YOTEIKA.fzy を読めません"_sj);
    std::map<std::string, int> held;
    // The text starts after three one-digit fields, each followed by a space, as in "0 0 1 text".
    // substr throws on a line shorter than six bytes.
    for (const std::string& line : file.lines) ++held[line.substr(6)];
    std::vector<std::string> lines = file.lines;
    int added = 0;
    for (const PlanLine* p : plans) {
      ItemRecord& r = items_.records[p->item];
      if (int& same = held[p->text]; same > 0) {
        --same;
        ++r.present;
      } else if (static_cast<int>(lines.size()) >= data::kMaxFuzzyPlans ||
                 !file.beyond_seven.empty()) {
        // New plans are in lines as well and count towards the limit. Plans in beyond_seven shut
        // out all new ones.
        r.no_room = true;
      } else {
        lines.push_back(data::FormatFuzzyLine(p->category, p->secret, p->notice, p->text));
        ++r.added;
        ++added;
      }
    }
    if (added == 0 || dry_run_) {
      added_plans_ = added;
      return true;
    }
    if (data::WriteFuzzyFile(seen, lines, access_) != data::FuzzyWriteResult::kOk) {
      for (const PlanLine& p : items_.plans) items_.records[p.item].added = 0;
      return Failed("YOTEIKA.fzy に書き込めませんでした"_sj);
    }
    added_plans_ = added;
    return true;
  }

  // Returns false so that a step can fail in one statement. The message comes before the item
  // lines, since Report runs afterwards.
  bool Failed(std::string_view message) {
    report_.lines.push_back(std::string(message));
    report_.partial = true;
    return false;
  }

  // Lists at most kFullDaysShown dates and counts the rest: seven dates give five, then " ほか 2 日".
  static std::string Dates(const std::vector<calendar::Date>& days) {
    std::string out;
    for (std::size_t i = 0; i < days.size() && i < kFullDaysShown; ++i) {
      char date[32];
      std::snprintf(date, sizeof date, "%s%04d-%02d-%02d", i == 0 ? "" : ", ", days[i].year,
                    days[i].month, days[i].day);
      out += date;
    }
    if (days.size() > kFullDaysShown)
      out += std::string(" ほか "_sj) + std::to_string(days.size() - kFullDaysShown) +
             std::string(" 日"_sj);
    return out;
  }

  // The first matching case names the item, so the order matters: a reason for skipping comes
  // before a failed run, and a full day before the plain counts, which it includes in its own
  // text.
  void Report(bool ok) {
    for (const ItemRecord& r : items_.records) {
      std::string line;
      if (!r.skipped.empty()) {
        line = std::string("省略 "_sj) + r.label + ": " + r.skipped;
      } else if (!ok && r.added == 0 && r.present == 0) {
        line = std::string("未了 "_sj) + r.label;
      } else if (r.no_room) {
        line = std::string("満杯 "_sj) + r.label + std::string(": ファジー予定は 7 件までです"_sj);
      } else if (!r.full.empty()) {
        line = std::string("満杯 "_sj) + r.label + " (" + std::to_string(r.added) +
               std::string(" 行追加): 7 行ある日には入りません: "_sj) + Dates(r.full);
      } else if (r.added > 0 && r.present > 0) {
        line = std::string("追加 "_sj) + r.label + " (" + std::to_string(r.added) +
               std::string(" 行追加, "_sj) + std::to_string(r.present) +
               std::string(" 行はもうあります)"_sj);
      } else if (r.added > 0) {
        line = std::string("追加 "_sj) + r.label;
      } else {
        line = std::string("既存 "_sj) + r.label;
      }
      // Wider than the cases above: an item that was added completely but carries notes also makes
      // the import partial.
      const bool partial = !r.skipped.empty() || !r.notes.empty() || !r.full.empty() || r.no_room ||
                           (!ok && r.added == 0 && r.present == 0);
      if (partial) report_.partial = true;
      report_.lines.push_back(std::move(line));
      for (const std::string& note : r.notes) report_.lines.push_back("    " + note);
    }
    const std::string verb =
        dry_run_ ? std::string("追加します"_sj) : std::string("追加しました"_sj);
    report_.lines.push_back(std::string("YOTEIKA.DAT に "_sj) + std::to_string(added_entries_) +
                            std::string(" 行, YOTEIKA.CAL に "_sj) +
                            std::to_string(added_recurring_) +
                            std::string(" 行, YOTEIKA.fzy に "_sj) + std::to_string(added_plans_) +
                            std::string(" 件を"_sj) + verb +
                            (dry_run_ ? std::string(" (試行: 何も書き込んでいません)"_sj) : ""));
  }

  ImportedItems& items_;
  bool dry_run_;
  ImportReport& report_;
  data::WriteAccess access_;
  // Lines added by this run, or in a dry run those that would be.
  int added_entries_ = 0;
  int added_recurring_ = 0;
  int added_plans_ = 0;
};

}  // namespace

void ImportBatch::Apply(bool dry_run, ImportReport& report) {
  Applier(*items_, dry_run, report).Run();
}

}  // namespace ical
