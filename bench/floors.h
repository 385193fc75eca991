// The floors every figure is compared with: what the plainest code needs for the same file.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Opens the file, reads it through a 64 KiB buffer without keeping it, closes it; the bytes read.
std::size_t ReadFileFloor(const std::string& name);
// Parses the file line by line with fscanf("%d %d %d %d %d %d %s"); the entries read.
std::size_t NaiveParse(const std::string& name);
// The write floor: writes the bytes to a new file, fsyncs it, renames it to `name` and fsyncs the
// directory; false on failure.
bool WriteFloor(const std::string& bytes, const std::string& name);
// Rewrites the file line by line with fscanf and fprintf("%4d %2d %2d %1d %1d %1d %s\r\n") into a
// temporary file, fsyncs it, renames it over the file and fsyncs the directory; false on failure.
bool NaiveRewrite(const std::string& name);

}  // namespace bench
