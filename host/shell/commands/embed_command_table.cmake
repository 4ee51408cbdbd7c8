# Writes the command table (INPUT, host/shell/commands/commands.json) into OUTPUT as the text behind
# command_table_text() (shell/command_table.h): the same table the editor binds its keys from.
file(READ "${INPUT}" json)
if(json MATCHES "\\)table\"")
  message(FATAL_ERROR "${INPUT} holds the literal's end marker")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from host/shell/commands/commands.json. Do not edit.
#include \"shell/commands/command_table.h\"

namespace jex_studio::shell {

std::string_view command_table_text() {
    return R\"table(${json})table\";
}

}  // namespace jex_studio::shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
