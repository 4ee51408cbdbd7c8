/*
 * Checks that DocumentPlace splits a path into folder and name, and that include_path_variable
 * builds a CPATH setting.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/document_place.h"

namespace jex_studio {
namespace {

TEST(DocumentPlace, APathGivesTheFolderAndTheName) {
    // (path, folder, name)
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "", ""},
        {"/home/me/project/main.c", "/home/me/project", "main.c"},
        {"/main.c", "/", "main.c"},
        {"main.c", ".", "main.c"},
        {"/a b/ü.c", "/a b", "ü.c"},
    };
    // One object is reused, so each set must fully replace the last path's folder and name; an
    // empty path empties both.
    DocumentPlace place;
    for (const auto& [path, folder, name] : cases) {
        SCOPED_TRACE(path);
        place.set(path);
        EXPECT_EQ(place.get(), (DocumentPlace::Snapshot{folder, name}));
    }
}

TEST(DocumentPlace, TheIncludeVariablePutsTheFolderFirst) {
    // (folder, inherited CPATH, variable)
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "", ""},
        {"", "/opt/inc", ""},
        {"/p", "", "CPATH=/p"},
        {"/p", "/opt/inc:/x", "CPATH=/p:/opt/inc:/x"},
        {"/a:b", "/opt/inc", ""},
    };
    // The folder goes before the inherited value, joined by ':'. An empty folder, or one that
    // itself contains ':', gives an empty result.
    for (const auto& [folder, inherited, variable] : cases)
        EXPECT_EQ(include_path_variable(folder, inherited), variable) << folder << inherited;
}

}  // namespace
}  // namespace jex_studio
