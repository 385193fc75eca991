// The real terminal: raw mode and the alternate screen behind one guard, the presenter that
// shows the screen planes, and the key source that decodes what the user types.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_source.h"
#include "console/outside.h"

namespace console {

struct Ui;

class Terminal final : public KeySource, public ChildTerminal {
 public:
  // Takes over the terminal on standard input/output to show the planes of ui; nullptr (with a
  // message on standard error) when they are not a terminal. The terminal's charset is the
  // locale's: the caller has set the locale from the environment (setlocale) before.
  static std::unique_ptr<Terminal> Start(Ui& ui);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::optional<TermEvent> Read(std::optional<std::chrono::milliseconds> timeout) override;
  void ShowScreen() override;
  void Flush() override;
  void FlushUntilSeen(std::chrono::milliseconds window) override;

  // Hands the terminal to a child program and takes it back (repainting everything).
  void Suspend() override;
  void Resume() override;
  // After a child: the prompt on the normal screen below the child's output, one key, resume.
  void PromptAndResume(std::string_view prompt) override;

  // Leaves the terminal as it was found and prints the console rows the program left
  // visible (its farewell or its last message) on the normal screen.
  void Finish();

 private:
  struct Impl;
  explicit Terminal(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace console
