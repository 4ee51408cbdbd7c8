# Writes the scripts (or style sheets) named in INPUTS (a ;-list of files) into OUTPUT as the
# table behind FUNCTION (shell_page_scripts() by default), in the order given. The texts go in
# as raw string literals.
if(NOT FUNCTION)
  set(FUNCTION shell_page_scripts)
endif()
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
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from host/shell/page_scripts/ or page_styles/. Do not edit.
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
