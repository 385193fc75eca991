/*
 * Gives fuzz targets a scratch directory, file helpers, byte-level text helpers and scripted key
 * input. EnterScratchDirectory has to run first, because it changes the working directory and the
 * file helpers work relative to that. A failure detected here ends in Fail, which prints the
 * reason, removes the directory and aborts.
 */
#include "support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/encoding.h"

namespace fuzzing {
namespace {

// Empty until EnterScratchDirectory has made the directory; RemoveScratchDirectory then has
// nothing to delete.
std::filesystem::path& ScratchDirectory() {
  static std::filesystem::path dir;
  return dir;
}

// Removes the scratch directory (at exit and on a failed check; a sanitizer's report leaves it).
void RemoveScratchDirectory() {
  std::error_code ec;
  if (!ScratchDirectory().empty()) std::filesystem::remove_all(ScratchDirectory(), ec);
}

}  // namespace

void Fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: invariant failed: %s\n  %s\n", file, line, condition,
               detail.c_str());
  std::fflush(stderr);
  // abort() runs no atexit handlers, so the removal has to happen here.
  RemoveScratchDirectory();  // the input is what matters; the fuzzer keeps it
  std::abort();
}

void EnterScratchDirectory() {
  std::error_code ec;
  std::filesystem::path base = "/dev/shm";
  if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path(ec);
  // mkdtemp overwrites the X's in place, so templ must be writable and afterwards holds the real
  // path.
  std::string templ = (base / "yoteika-fuzz-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp", templ);
  ScratchDirectory() = templ;
  std::filesystem::current_path(ScratchDirectory());
  std::atexit(RemoveScratchDirectory);
}

// Empties whatever directory is current, so it must not run before EnterScratchDirectory.
void ClearScratchDirectory() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail(__FILE__, __LINE__, "write", name);
}

// Gives nullopt if the file cannot be opened, but an empty string for an empty file.
std::optional<std::string> ReadScratchFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // The backslash is escaped too (as \x5C), so a literal "\x0D" in the input cannot be mistaken
    // for a CR.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out.push_back(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

bool IsWholeSjis(std::string_view sjis) {
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    if (!console::IsSjisLead(static_cast<unsigned char>(sjis[i]))) continue;
    if (i + 1 >= sjis.size() || !console::IsSjisTrail(static_cast<unsigned char>(sjis[i + 1])))
      return false;
    // Steps over the trail byte, which could otherwise be taken for a lead.
    ++i;
  }
  return true;
}

// CR and LF each end a line, so "a\r\nb" gives "a", "", "b"; a final line end adds no empty line.
// The views point into the caller's bytes.
std::vector<std::string_view> PhysicalLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    lines.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<console::TermEvent> PlaybackKeySource::Read(
    std::optional<std::chrono::milliseconds> /*timeout*/) {
  if (!events_.empty()) {
    console::TermEvent e = std::move(events_.front());
    events_.pop_front();
    return e;
  }
  // Once the queue is empty, the limited fallbacks turn an endless wait for keys into a failure.
  if (fallbacks_left_ == 0)
    Fail(__FILE__, __LINE__, "fallbacks_left_ > 0", "the screen keeps waiting for keys");
  --fallbacks_left_;
  return fallback_;
}

}  // namespace fuzzing
