// The daily start counter "yoteika.cnt": the date of the last counted start and the number of
// starts on that date, which limit automatic starts per day and mark the first one.
#pragma once

#include <string_view>

#include "data/files.h"
#include "data/settings.h"

namespace data {

// Results of CheckDailyStarts.
inline constexpr int kStartRefused = 1;     // today's starts are used up
inline constexpr int kFirstStartToday = 9;  // the first start of the day
inline constexpr int kFurtherStart = 0;     // a further start within the limit

// The name the counter file is created under (an existing file is found in any case spelling).
inline constexpr std::string_view kStartCounterFileName = "yoteika.cnt";

// Counts this start against the settings' starts per day for the given date (today) and
// returns kStartRefused, kFirstStartToday or kFurtherStart.
int CheckDailyStarts(const Settings& settings, int year, int month, int day,
                     const WriteAccess& access = {});

}  // namespace data
