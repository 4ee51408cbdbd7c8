# Writes the files named in INPUTS (a ;-list) into OUTPUT as the table behind the function
# FUNCTION (declared in shell/page_scripts.h), in the order given. The texts go in as raw string
# literals.
set(entries "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  string(FIND "${text}" ")jexscript\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} contains the literal's closing delimiter")
  endif()
  get_filename_component(name "${input}" NAME)
  string(APPEND entries "    {\"${name}\", R\"jexscript(${text})jexscript\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time by host/shell/embed_scripts.cmake. Do not edit.
#include \"shell/page_scripts.h\"

namespace jex_studio::shell {

namespace {
const PageScript kScripts[] = {
${entries}    {\"\", \"\"},
};
}  // namespace

std::span<const PageScript> ${FUNCTION}() {
    return {kScripts, std::size(kScripts) - 1};
}

}  // namespace jex_studio::shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
