# Writes a C++ source that carries the sample settings table and its edit-tbl script, so that
# `yoteika --init` works from the build tree as well as installed.
# Usage: cmake -DTABLE=... -DSCRIPT=... -DOUT=... -P embed_sample.cmake
function(bytes_of path out_var)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()
bytes_of("${TABLE}" table)
bytes_of("${SCRIPT}" script)
file(WRITE "${OUT}.new"
"// Generated from examples/sample by cmake/embed_sample.cmake.
#include \"shell/sample_files.h\"

namespace shell {
namespace {
constexpr unsigned char kTable[] = {${table}};
constexpr unsigned char kScript[] = {${script}};
}  // namespace

std::string_view SampleTable() {
  return {reinterpret_cast<const char*>(kTable), sizeof kTable};
}
std::string_view SampleEditScript() {
  return {reinterpret_cast<const char*>(kScript), sizeof kScript};
}

}  // namespace shell
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
