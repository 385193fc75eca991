// File names in the current directory, matched without regard to case, as the data files
// are spelled in several cases by the program and by its users.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace data {

// The name of the existing file in the current directory whose name equals `name` ignoring
// case (an exact match wins); nullopt when there is none.
std::optional<std::string> FindFileNoCase(std::string_view name);

// The existing spelling of the file, or `canonical` when it does not exist yet, so that two
// spellings never become two files.
std::string DataFileName(std::string_view canonical);

// Replaces (or creates) the file with the given content without ever leaving it partly
// written: the content goes to a unique temporary file of our own in the same directory,
// is flushed to disk and then renamed over the file. On any failure the old file is left
// exactly as it was, the temporary file is removed, and false is returned.
bool WriteFileAtomically(const std::string& name, std::string_view content);

// The steps of WriteFileAtomically, named for tests that make one of them fail.
enum class AtomicWriteStep { kCreate, kWrite, kSync, kRename };

// Test seam: while a hook is set it is asked before each step (before every write call for
// kWrite), and a true answer makes that step fail as its system call would. An empty hook,
// the default, injects nothing.
void SetAtomicWriteFaultForTesting(std::function<bool(AtomicWriteStep)> hook);

// True for the names of our own temporary files, which are never taken for data.
bool IsOwnTemporaryFile(std::string_view name);

// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& name);

}  // namespace data
