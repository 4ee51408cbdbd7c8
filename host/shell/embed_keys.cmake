# Writes the editor's key table (INPUT, host/shell/editor/keys.json) into OUTPUT as the table
# behind editor_key_table() (shell/editor_keys.h): the same table the editor binds its keys from.
file(READ "${INPUT}" json)
string(JSON count LENGTH "${json}" keys)
math(EXPR last "${count} - 1")
set(entries "")
foreach(index RANGE ${last})
  string(JSON key GET "${json}" keys ${index} key)
  string(JSON command GET "${json}" keys ${index} command)
  string(JSON title GET "${json}" keys ${index} title)
  string(JSON menu ERROR_VARIABLE no_menu GET "${json}" keys ${index} menu)
  if(no_menu OR NOT menu)
    set(menu false)
  else()
    set(menu true)
  endif()
  foreach(text IN ITEMS key command title)
    string(REPLACE "\\" "\\\\" ${text} "${${text}}")
    string(REPLACE "\"" "\\\"" ${text} "${${text}}")
  endforeach()
  string(APPEND entries "    {\"${key}\", \"${command}\", \"${title}\", ${menu}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from host/shell/editor/keys.json. Do not edit.
#include \"shell/editor_keys.h\"

namespace jex_studio::shell {

namespace {
const EditorKey kKeys[] = {
${entries}};
}  // namespace

std::span<const EditorKey> editor_key_table() {
    return kKeys;
}

}  // namespace jex_studio::shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
