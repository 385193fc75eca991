// A vdir: a directory holding one iCalendar file per item, named <UID>.ics, as vdirsyncer
// syncs it with a CalDAV server. The export writes each item atomically and rewrites a file
// only when its item changed; it removes only the files of items this data directory
// exported before (their X-YOTEIKA-SOURCE names it) that are gone now, and leaves every
// other file alone. The import reads every item file.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ical/export.h"
#include "ical/import.h"

namespace ical {

struct VdirExport {
  bool ok = true;
  std::string error;  // Shift-JIS, when the directory or a file could not be written
  int written = 0;    // new or changed items
  int unchanged = 0;
  int removed = 0;
};

// Writes the items into the directory (made when it is missing).
VdirExport ExportVdir(const std::string& dir, const std::vector<ExportItem>& items,
                      const std::string& source, std::time_t now);

// Adds every item file of the directory to the batch; a file that is not iCalendar is reported
// and passed over. False (reported) when the directory cannot be read.
bool AddVdir(const std::string& dir, ImportBatch& batch, ImportReport& report);

// Replaces (or creates) the file with the content through a temporary file of our own in the
// same directory, fsync and rename, so it is never seen half written.
bool WriteFileInPlace(const std::string& path, std::string_view content);

}  // namespace ical
