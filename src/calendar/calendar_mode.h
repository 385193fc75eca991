// The calendar a date is shown in: the Heisei calendar (every date in the Heisei era, the fixed
// holiday table) or the modern one (the era of each date, the holidays by the law). The
// settings table chooses it; every date line and holiday lookup takes it as a parameter.
#pragma once

namespace calendar {

enum class CalendarMode { kHeisei, kModern };

}  // namespace calendar
