#include "evtadd/evtadd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "console/encoding.h"
#include "console/outside.h"
#include "console/ui.h"
#include "data/files.h"
#include "data/recurring_format.h"

namespace evtadd {
namespace {

enum class Mode { kYearly, kMonthly, kWeekly, kBirthday };

// Bytes of one answer line kept in memory; anything longer is only counted, never stored.
constexpr std::size_t kKeptLineBytes = 4096;
// Numbers saturate here, far above every range, so a long row of digits cannot overflow.
constexpr long kNumberCeiling = 1'000'000'000;

constexpr int kLastMonth = 12;
constexpr int kLastDay = 31;
constexpr int kLastWeekday = 6;

// The program that switches the input method, run from the current directory only.
constexpr std::string_view kInputMethodSwitch = "fepsw.com";
constexpr std::string_view kInputMethodSwitchCommand = "./fepsw.com";

constexpr char kDosEndOfFile = 0x1A;

// The usage text, line by line.
std::string_view UsageText() {
  return "                   EVTADD.EXE V0.02\n"
         "                YOTEIKA.CALの簡単設定ﾌﾟﾛｸﾞﾗﾑです.\n"
         "\n"
         "             YOTEIKA.CALがないときは新規作成します.\n"
         "         ある時は追加します.(同一行には書き込みしません.)\n"
         "            YOTEIKAでは一月に１００件まで対応します.\n"
         "\n"
         "                     EVTADD [ｵﾌﾟｼｮﾝ]\n"
         "                   ｵﾌﾟｼｮﾝ:                \n"
         "                /1  年に１度 (全文表示用) \n"
         "                /2  月に１度 (全文表示用) \n"
         "                /3  週に１度 (全文表示用) \n"
         "                /C  誕生日専用(ネームのみで自動文章化)\n"
         "          まだ、4の歳表示付の誕生日には対応してません\n"
         "          /1/2/3 の場合　文の頭に　*を付けると実行予約になります\n"
         ""_sj;
}

// The prompts, printed without a line end: the answer is typed on the same line.
std::string_view MonthPrompt() { return "？月(0:終了):"_sj; }
std::string_view DayPrompt() { return "？日(0:終了):"_sj; }
std::string_view WeekdayPrompt() { return "0:月1:火2:水3:木4:金5:土6:日9:終了\n曜日NO？"_sj; }
std::string_view TextPrompt() { return "内容:"_sj; }
std::string_view NamePrompt() { return "ネーム:"_sj; }

// Printed without a line end, as the shell's prompt follows on the same line.
constexpr std::string_view kNotOpened = "yoteika.cal not find ";
// Why an answer was refused or the run ended early, each on a line of its own.
std::string_view NotWrittenMessage() { return "yoteika.calに書き込めません.\n"_sj; }
std::string_view TooLongMessage() { return "長すぎます(全角127文字,半角255文字まで).\n"_sj; }
std::string_view NotShiftJisMessage() { return "Shift-JISにない文字は書き込めません.\n"_sj; }
std::string_view ControlCharacterMessage() { return "制御文字は書き込めません.\n"_sj; }

// One answer line as read, without its line end.
struct AnswerLine {
  std::string bytes;
  bool overlong = false;  // more than kKeptLineBytes were typed; the rest was dropped
};

// Reads one whole line; nullopt at end of input. A last line without a line end still counts,
// and a CR before the LF (a CR LF file fed through a pipe) is dropped.
std::optional<AnswerLine> ReadAnswerLine(std::istream& in) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return std::nullopt;
  AnswerLine line;
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (!any) {
        in.setstate(std::ios::eofbit);
        return std::nullopt;
      }
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.bytes.size() < kKeptLineBytes) {
      line.bytes.push_back(static_cast<char>(c));
    } else {
      line.overlong = true;
    }
  }
  if (!line.overlong && !line.bytes.empty() && line.bytes.back() == '\r') line.bytes.pop_back();
  return line;
}

// The standard decimal conversion: leading blanks skipped, a sign allowed, reading stops at
// the first non-digit, no digits give 0.
long StandardDecimal(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = std::min(value * 10 + (s[i] - '0'), kNumberCeiling);
  }
  return negative ? -value : value;
}

// True when every lead byte is followed by a trail byte.
bool IsWellFormedSjis(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!console::IsSjisLead(static_cast<unsigned char>(s[i]))) continue;
    if (i + 1 >= s.size() || !console::IsSjisTrail(static_cast<unsigned char>(s[i + 1])))
      return false;
    ++i;
  }
  return true;
}

// True when the Shift-JIS text holds a control byte (no trail byte is one, so bytes suffice).
bool HasControlByte(std::string_view sjis) {
  return std::any_of(sjis.begin(), sjis.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b < 0x20 || b == 0x7F;
  });
}

// True when a regular file of that exact name is in the current directory.
bool IsFileHere(std::string_view name) {
  struct stat st {};
  return ::stat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The recurring-event file opened for appending, and the lines written to it.
class EventFile {
 public:
  // Opens (or creates) the file under its existing spelling; false when that fails.
  // A FIFO, a device or a directory under the name is refused: it is never opened in a way
  // that can wait, nor written to.
  bool Open() {
    name_ = data::DataFileName(data::kRecurringFileName);
    fd_ = ::open(name_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0 && errno == EACCES)
      fd_ = ::open(name_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return fd_ >= 0;
  }
  ~EventFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Appends the line with a CR LF in one write; false when it could not be written whole, and
  // then the file is given back the bytes it had, so no part of a line stays. A DOS end mark
  // at the end is written over by the same write, as DOS text-mode appending dropped it.
  // The directory lock is held meanwhile, so the append never meets another program's write.
  bool Append(std::string_view line) {
    const data::DirectoryLock lock;
    FollowReplacedFile();
    struct stat st {};
    const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    const off_t old_size = regular ? st.st_size : 0;
    off_t at = old_size;  // where the new bytes go: over an end mark, else at the end
    std::string bytes;
    if (first_write_ && regular && old_size > 0) bytes = PrepareEnd(old_size, at);
    first_write_ = false;
    bytes.append(line).append("\r\n");
    std::size_t done = 0;
    const bool ok = at == old_size ? data::WriteAll(fd_, bytes, done) : WriteOver(bytes, at, done);
    if (!ok && regular && done > 0 && ::ftruncate(fd_, old_size) == 0 && at < old_size) {
      [[maybe_unused]] const bool restored = WriteOver(std::string(1, kDosEndOfFile), at, done);
    }
    return ok;
  }

 private:
  // Before the first line: finds a DOS end-of-file mark at the end (`at` is then its offset)
  // and returns a line end when the last line has none, so a new line never joins the last one.
  std::string PrepareEnd(off_t size, off_t& at) {
    char last = 0;
    if (::pread(fd_, &last, 1, size - 1) != 1) return {};
    if (last == kDosEndOfFile) {
      at = --size;
      if (size == 0 || ::pread(fd_, &last, 1, size - 1) != 1) return {};
    }
    return last == '\n' ? std::string() : std::string("\r\n");
  }

  // Writes the bytes from the offset on (appending is switched off meanwhile, as it would
  // move every write to the end); `done` counts those written.
  bool WriteOver(std::string_view bytes, off_t at, std::size_t& done) {
    done = 0;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) return false;
    bool ok = true;
    while (ok && done < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      if (n > 0) done += static_cast<std::size_t>(n);
    }
    ::fcntl(fd_, F_SETFL, flags);
    return ok;
  }

  // Opens the file again when another program replaced it (or removed it) since it was
  // opened, so that the line goes into the file the readers see.
  void FollowReplacedFile() {
    struct stat by_name {};
    struct stat open_file {};
    if (::fstat(fd_, &open_file) != 0) return;
    if (::stat(name_.c_str(), &by_name) == 0 && by_name.st_dev == open_file.st_dev &&
        by_name.st_ino == open_file.st_ino)
      return;
    const int flags = ::fcntl(fd_, F_GETFL);
    const int fd =
        ::open(name_.c_str(), (flags & O_ACCMODE) | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(fd_);
    fd_ = fd;
    first_write_ = true;
  }

  std::string name_;
  int fd_ = -1;
  bool first_write_ = true;
};

// The console side of a run: prompts out, answers in, in the console's encoding.
class Dialogue {
 public:
  Dialogue(std::istream& in, std::ostream& out, const console::Charset& charset)
      : in_(in), out_(out), charset_(charset) {}

  // Prints a Shift-JIS text of the program in the console's charset.
  void Say(std::string_view sjis) {
    switch (charset_.kind()) {
      case console::CharsetKind::kShiftJis:
        out_ << sjis;
        break;
      case console::CharsetKind::kOther:
        out_ << charset_.FromSjis(sjis);
        break;
      case console::CharsetKind::kUtf8:
        out_ << console::SjisToUtf8(sjis).value_or("?");
        break;
    }
  }

  // Asks for a number; nullopt at end of input.
  std::optional<long> AskNumber(std::string_view prompt) {
    Say(prompt);
    out_.flush();
    const auto line = ReadAnswerLine(in_);
    if (!line) return std::nullopt;
    return StandardDecimal(line->bytes);
  }

  // Asks for a text with the input method switched on around the answer, until the answer
  // can be stored; the Shift-JIS text, or nullopt at end of input.
  std::optional<std::string> AskText(std::string_view prompt) {
    for (;;) {
      Say(prompt);
      SwitchInputMethod();
      const auto line = ReadAnswerLine(in_);
      SwitchInputMethod();
      if (!line) return std::nullopt;
      if (line->overlong) {
        Say(TooLongMessage());
        continue;
      }
      std::optional<std::string> text;
      switch (charset_.kind()) {
        case console::CharsetKind::kShiftJis:
          if (IsWellFormedSjis(line->bytes)) text = line->bytes;
          break;
        case console::CharsetKind::kOther:
          text = charset_.ToSjis(line->bytes);
          break;
        case console::CharsetKind::kUtf8:
          text = console::Utf8ToSjis(line->bytes);
          break;
      }
      if (!text) {
        Say(NotShiftJisMessage());
      } else if (text->size() > kTextBytes) {
        Say(TooLongMessage());
      } else if (HasControlByte(*text)) {
        Say(ControlCharacterMessage());
      } else {
        return text;
      }
    }
  }

  // Ends the prompt line left open by an answer that never came.
  void EndOfInput() { out_ << '\n'; }

 private:
  // Runs the input-method switch through the command interpreter when it is here.
  void SwitchInputMethod() {
    out_.flush();
    if (IsFileHere(kInputMethodSwitch) &&
        console::MayRunProgramFile(std::string(kInputMethodSwitch)))
      console::RunCommandLine(console_, kInputMethodSwitchCommand);
  }

  console::Ui console_;  // no terminal hand-over: EVTADD's console is the plain terminal
  std::istream& in_;
  std::ostream& out_;
  console::Charset charset_;
};

// How one round of questions ended.
enum class Round { kAgain, kDone, kEndOfInput, kWriteFailed };

// Asks for one line of the mode and writes it.
Round AskOneLine(Mode mode, Dialogue& dialogue, EventFile& file) {
  long month = 0;
  long day = 0;
  long weekday = 0;
  if (mode == Mode::kYearly || mode == Mode::kBirthday) {
    const auto answer = dialogue.AskNumber(MonthPrompt());
    if (!answer) return Round::kEndOfInput;
    if (*answer == 0) return Round::kDone;
    if (*answer < 0 || *answer > kLastMonth) return Round::kAgain;
    month = *answer;
  }
  if (mode == Mode::kWeekly) {
    const auto answer = dialogue.AskNumber(WeekdayPrompt());
    if (!answer) return Round::kEndOfInput;
    if (*answer < 0 || *answer > kLastWeekday) return Round::kDone;
    weekday = *answer;
  } else {
    const auto answer = dialogue.AskNumber(DayPrompt());
    if (!answer) return Round::kEndOfInput;
    if (*answer <= 0 || *answer > kLastDay) return Round::kDone;
    day = *answer;
  }
  const auto text = dialogue.AskText(mode == Mode::kBirthday ? NamePrompt() : TextPrompt());
  if (!text) return Round::kEndOfInput;
  if (text->empty()) return Round::kAgain;
  const int m = static_cast<int>(month);
  const int d = static_cast<int>(day);
  std::string line;
  switch (mode) {
    case Mode::kYearly:
      line = data::YearlyEventLine(m, d, *text);
      break;
    case Mode::kMonthly:
      line = data::MonthlyEventLine(d, *text);
      break;
    case Mode::kWeekly:
      line = data::WeeklyEventLine(static_cast<int>(weekday), *text);
      break;
    case Mode::kBirthday:
      line = data::BirthdayEventLine(m, d, *text);
      break;
  }
  return file.Append(line) ? Round::kAgain : Round::kWriteFailed;
}

// The mode chosen by the only argument: "/" and the letter after it; nullopt for anything else.
std::optional<Mode> ModeOfArguments(std::span<const std::string_view> args) {
  if (args.size() != 1 || args[0].size() < 2 || args[0][0] != '/') return std::nullopt;
  switch (args[0][1]) {
    case '1':
      return Mode::kYearly;
    case '2':
      return Mode::kMonthly;
    case '3':
      return Mode::kWeekly;
    case 'C':
    case 'c':
      return Mode::kBirthday;
    default:
      return std::nullopt;
  }
}

}  // namespace

int Run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        ConsoleEncoding encoding) {
  return Run(args, in, out,
             encoding == ConsoleEncoding::kShiftJis ? console::Charset::ShiftJis()
                                                    : console::Charset::Utf8());
}

void PrintUsage(std::ostream& out, const console::Charset& charset) {
  std::istringstream no_input;
  Dialogue(no_input, out, charset).Say(UsageText());
}

int Run(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
        const console::Charset& charset) {
  Dialogue dialogue(in, out, charset);
  const std::optional<Mode> mode = ModeOfArguments(args);
  if (!mode) {
    dialogue.Say(UsageText());
    return kExitFailure;
  }
  EventFile file;
  if (!file.Open()) {
    dialogue.Say(kNotOpened);
    return kExitFailure;
  }
  for (;;) {
    switch (AskOneLine(*mode, dialogue, file)) {
      case Round::kAgain:
        continue;
      case Round::kDone:
        return kExitNormal;
      case Round::kEndOfInput:
        dialogue.EndOfInput();
        return kExitNormal;
      case Round::kWriteFailed:
        dialogue.Say(NotWrittenMessage());
        return kExitFailure;
    }
  }
}

}  // namespace evtadd
