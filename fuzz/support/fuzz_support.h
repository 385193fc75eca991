// What the fuzz targets share: a check that stops the run with a message (libFuzzer then keeps
// the input), a scratch directory as the working directory, file helpers, and a key source
// that plays back decoded terminal events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.h"

namespace fuzzing {

// Prints the failed invariant and aborts, so that the fuzzer reports the input.
[[noreturn]] void Fail(const char* file, int line, const char* condition,
                       const std::string& detail);

#define FUZZ_CHECK(condition, detail)                                          \
  do {                                                                         \
    if (!(condition)) ::fuzzing::Fail(__FILE__, __LINE__, #condition, detail); \
  } while (false)

// Creates a fresh directory (in /dev/shm when it is usable, else the temporary directory) and
// makes it the working directory for the rest of the run; it is removed at exit.
void EnterScratchDirectory();
// Removes every file of the working directory (called at the start of each input).
void ClearScratchDirectory();

void WriteScratchFile(const std::string& name, std::string_view bytes);
// The file's bytes; nullopt when it does not exist.
std::optional<std::string> ReadScratchFile(const std::string& name);

// The bytes as printable text for messages (escapes for everything outside ASCII).
std::string Printable(std::string_view bytes);

// True for a text of whole Shift-JIS characters: every lead byte has its trail byte.
bool IsWholeSjis(std::string_view sjis);

// Splits bytes at LF, CR LF or a lone CR, as the schedule reader does; empty lines included.
std::vector<std::string_view> PhysicalLines(std::string_view bytes);

// Plays back events; when they are used up it answers with the fallback event, at most
// `fallbacks` times: a screen that asks for more never ends on that key, which is a failure.
class PlaybackKeySource final : public console::KeySource {
 public:
  PlaybackKeySource(std::vector<console::TermEvent> events, console::TermEvent fallback,
                    std::size_t fallbacks)
      : events_(events.begin(), events.end()),
        fallback_(std::move(fallback)),
        fallbacks_left_(fallbacks) {}
  std::optional<console::TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override;
  void Flush() override {}

 private:
  std::deque<console::TermEvent> events_;
  console::TermEvent fallback_;
  std::size_t fallbacks_left_;
};

}  // namespace fuzzing
