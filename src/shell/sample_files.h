// The sample directory's files, carried in the program for --init.
#pragma once

#include <string_view>

namespace shell {

std::string_view SampleTable();       // examples/sample/YOTEIKA.TBL, Shift-JIS with CR LF
std::string_view SampleEditScript();  // examples/sample/edit-tbl

}  // namespace shell
