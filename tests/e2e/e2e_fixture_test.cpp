// The screen normalisation behind the golden screens, on captures written by hand.
#include "e2e/e2e_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs a raw capture with the one canonical text it must become. Together they pin down
// which attributes survive on a blank, when blanks join the run around them, and that attributes
// carry over between rows in the input but are closed at each row's end in the output.
TEST(EndToEndGoldenScreens, VisibleAttributesKeepsWhatShowsAndOnlyThat) {
  struct Case {
    const char* name;
    const char* capture;
    const char* canonical;
  };
  // In the extended colours case, Y keeps the foreground of X and adds a background, so its
  // sequence repeats both after a reset: "0;38;5;208;48;2;1;2;3".
  const Case cases[] = {
      {"a colour left on trailing blanks", "a\x1b[35m  \x1b[39m\n", "a\n"},
      {"a colour left on a leading blank", "\x1b[35m \x1b[39mx\n", " x\n"},
      {"blanks inside a run of one colour", "\x1b[36mA \x1b[39m \x1b[36mB\x1b[39m\n",
       "\x1b[36mA  B\x1b[0m\n"},
      {"blanks between two colours", "\x1b[31mA \x1b[36mB\x1b[39m\n",
       "\x1b[31mA\x1b[0m \x1b[36mB\x1b[0m\n"},
      {"a reversed blank", "\x1b[7m\x1b[31m \x1b[0m\n", "\x1b[7;31m \x1b[0m\n"},
      {"a background on blanks", "\x1b[41m  \x1b[49mx\n", "\x1b[41m  \x1b[0mx\n"},
      {"an underlined blank", "\x1b[4m \x1b[24mx\n", "\x1b[4m \x1b[0mx\n"},
      {"attributes carried into the next row", "\x1b[31mab\ncd\x1b[39m\n",
       "\x1b[31mab\x1b[0m\n\x1b[31mcd\x1b[0m\n"},
      {"a change between two non-default sets", "\x1b[31mA\x1b[7mB\x1b[0m\n",
       "\x1b[31mA\x1b[0;7;31mB\x1b[0m\n"},
      {"extended colours", "\x1b[38;5;208mX\x1b[48;2;1;2;3mY\x1b[0m\n",
       "\x1b[38;5;208mX\x1b[0;38;5;208;48;2;1;2;3mY\x1b[0m\n"},
      {"normal intensity ends bold", "\x1b[1mA\x1b[22mB\n", "\x1b[1mA\x1b[0mB\n"},
      {"an ideographic blank in reverse", "\x1b[7m設　定\x1b[0m\n", "\x1b[7m設　定\x1b[0m\n"},
      {"blank rows", "\n\n", "\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e2e::VisibleAttributes(c.capture), c.canonical) << c.name;
  }
}

// Covers a clock padded with blanks and one with full digits on separate rows. AM and PM must
// survive, as must the box borders behind the clocks.
TEST(EndToEndGoldenScreens, WithoutClockBlanksEveryRunningClock) {
  EXPECT_EQ(e2e::WithoutClock("│ 日(水)  AM 10: 0: 1   │\n│ H.5  PM 12:34:56 │\n"),
            "│ 日(水)  AM --:--:--   │\n│ H.5  PM --:--:-- │\n");
}

}  // namespace
