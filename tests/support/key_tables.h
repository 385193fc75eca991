// Checks of a screen's key table: which command each code 0x00-0xFF finds, and that no binding
// is hidden behind an earlier one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "widgets/commands.h"

namespace testing_support {

// Key codes are single bytes: every code a key wait can hand a screen.
inline constexpr int kKeyCodes = 256;

// A command and every code that should give it.
template <typename Command>
struct ExpectedKeys {
  Command command;
  std::vector<console::KeyCode> codes;
};

// The code in hex, with its character when it is printable ASCII, for failure messages.
inline std::string CodeName(console::KeyCode code) {
  char text[16];
  if (code > 0x20 && code < 0x7F) {
    std::snprintf(text, sizeof text, "0x%02X '%c'", code, code);
  } else {
    std::snprintf(text, sizeof text, "0x%02X", code);
  }
  return text;
}

// The command's number, or -1 for no command, for failure messages.
template <typename Command>
int CommandNumber(const std::optional<Command>& command) {
  return command ? static_cast<int>(*command) : -1;
}

// Expects each code the cases name to find its case's command in the table, and every other
// code to find no binding at all.
template <typename Command, typename Handler>
void ExpectKeyTable(std::span<const widgets::Binding<Command, Handler>> table,
                    const std::vector<ExpectedKeys<Command>>& cases) {
  std::array<std::optional<Command>, kKeyCodes> expected{};
  for (const ExpectedKeys<Command>& c : cases) {
    for (const console::KeyCode code : c.codes) {
      ASSERT_FALSE(expected[static_cast<std::size_t>(code)].has_value())
          << "two cases name " << CodeName(code);
      expected[static_cast<std::size_t>(code)] = c.command;
    }
  }
  for (int code = 0; code < kKeyCodes; ++code) {
    const widgets::Binding<Command, Handler>* binding = widgets::FindBinding(table, code);
    const std::optional<Command> found =
        binding == nullptr ? std::nullopt : std::optional<Command>(binding->command);
    EXPECT_EQ(CommandNumber(found), CommandNumber(expected[static_cast<std::size_t>(code)]))
        << CodeName(code);
  }
}

// Expects every binding to have a handler and every one of its codes, given once, to be a key
// code that finds this binding rather than an earlier one.
template <typename Command, typename Handler>
void ExpectEveryBindingReachable(std::span<const widgets::Binding<Command, Handler>> table) {
  for (const widgets::Binding<Command, Handler>& binding : table) {
    const int number = static_cast<int>(binding.command);
    EXPECT_NE(binding.handler, nullptr) << "command " << number;
    const std::span<const console::KeyCode> codes = binding.keys.Codes();
    EXPECT_FALSE(codes.empty()) << "command " << number;
    for (const console::KeyCode code : codes) {
      EXPECT_TRUE(code >= 0 && code < kKeyCodes) << "command " << number << ": " << CodeName(code);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1)
          << "command " << number << ": " << CodeName(code);
      EXPECT_EQ(widgets::FindBinding(table, code), &binding)
          << "command " << number << ": " << CodeName(code);
    }
  }
}

}  // namespace testing_support
