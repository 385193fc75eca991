# Reads an iCalendar file with python3-icalendar and prints every event that falls on the days
# FROM (YYYY-MM-DD) and the DAYS after it, one "YYYY-MM-DD<TAB>SUMMARY" line per occurrence;
# recurring events are expanded with python3-dateutil. A second reader for the export.
import sys
from datetime import date, datetime, timedelta

import icalendar
from dateutil import rrule

path, first, days = sys.argv[1], date.fromisoformat(sys.argv[2]), int(sys.argv[3])
last = first + timedelta(days=days - 1)
with open(path, "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
for event in calendar.walk("VEVENT"):
    start = event.decoded("DTSTART")
    summary = str(event.get("SUMMARY"))
    if "RRULE" not in event:
        dates = [start]
    else:
        rule = rrule.rrulestr(event["RRULE"].to_ical().decode(),
                              dtstart=datetime.combine(start, datetime.min.time()))
        dates = [d.date() for d in rule.between(datetime.combine(first, datetime.min.time()),
                                                datetime.combine(last, datetime.min.time()),
                                                inc=True)]
    for d in dates:
        if first <= d <= last:
            print(f"{d.isoformat()}\t{summary}")
