/*
 * Checks how document files are read, how their change stamps behave, and how file bytes turn into
 * editor text and back. read_document_file is tried on a regular file, a named pipe, a socket, a
 * character device, a directory and a missing path, with an alarm ending the process if a read
 * blocks. file_stamp must follow symbolic links and must differ after each of four outside edits.
 * detect_text_format, editor_text_of and file_bytes_of are checked together: bytes opened and then
 * saved with their detected format must come back unchanged, except that mixed line breaks become
 * one kind.
 */
#include "core/document_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/file_descriptor.h"
#include "core/system_calls.h"
#include "fixtures.h"

namespace jex_studio::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Members initialize in declaration order, so folder must stay above dir, which reads its path.
class DocumentFileTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder{"jex-document"};
    const fs::path dir = folder.path();
};

TEST_F(DocumentFileTest, ReadsOnlyRegularFilesAndNeverWaitsOnAPipe) {
    testing::write_file(dir / "prog.c", "int x;\n");
    // Opening a FIFO for reading with no writer blocks under POSIX, so this entry checks that the
    // reader rejects it before it waits.
    ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.c");
    const std::string socket_path = (dir / "socket.c").string();
    const FileDescriptor listening(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled, so copying only the path's characters leaves the terminating
    // zero. The path must therefore be strictly shorter than sun_path, and a deep temporary folder
    // fails here instead of binding a truncated name.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    // The socket file exists only after bind, and listening keeps it open until the test ends.
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // (path, error text or nothing)
    const std::vector<std::pair<fs::path, std::optional<std::string>>> cases = {
        {dir / "prog.c", std::nullopt},
        {dir / "pipe.c", "not a regular file (a named pipe)"},
        {dir / "socket.c", "not a regular file (a socket)"},
        {"/dev/null", "not a regular file (a character device)"},
        {dir / "folder.c", "Is a directory (os error 21)"},
        {dir / "nosuch.c", "No such file or directory (os error 2)"},
    };
    // A read that blocks on the pipe would hang the test: end it loudly instead.
    ::alarm(20);
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        std::string bytes = "untouched";
        FileStamp stamp;
        // An empty expected optional means success; otherwise the returned text must match the
        // case's message exactly.
        EXPECT_EQ(read_document_file(path, bytes, &stamp), expected);
        if (!expected) {
            EXPECT_EQ(bytes, "int x;\n");
            // The stamp the read fills in must equal a fresh stamp of the same path, so comparing
            // the two later shows whether the file changed outside.
            EXPECT_EQ(file_stamp(path), stamp);
        }
    }
    ::alarm(0);
}

TEST_F(DocumentFileTest, AStampChangesWithTheFileAndFollowsLinks) {
    const fs::path file = dir / "prog.c";
    testing::write_file(file, "int x;\n");
    // The link target is relative, so it resolves against dir to prog.c.
    fs::create_symlink("prog.c", dir / "link.c");
    const auto first = file_stamp(file);
    ASSERT_TRUE(first);
    // A link's stamp equals its target's, and stamping again with no change gives the same value.
    EXPECT_EQ(file_stamp(dir / "link.c"), first);
    EXPECT_EQ(file_stamp(file), first);
    EXPECT_EQ(file_stamp(dir / "nosuch.c"), std::nullopt);

    // Another program: (what it does) — each one must show in the stamp.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"appends", [&] { std::ofstream(file, std::ios::app) << "int y;\n"; }},
        {"rewrites in place, same size",
         [&] {
             ::usleep(20000);  // a later modification time than the last change
             // "int z;" overwrites the first six bytes of "int x;\nint y;\n", so the size stays
             // the same and only the content and time differ.
             std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << "int z;";
         }},
        {"replaces it by a rename", [&] { ASSERT_EQ(save_file(file, "new"), std::nullopt); }},
        // As `cp -p`, `touch -r` and `rsync -t` leave it: same size, modification time put back.
        {"rewrites in place and puts the modification time back",
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << "old";
             // UTIME_OMIT leaves the access time alone, and the modification time read before the
             // write is put back. Size and modification time then match the earlier state, yet the
             // stamp must still change.
             const struct timespec times[2] = {{0, UTIME_OMIT}, modification_time(st)};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         }},
    };
    // Each change is compared with the stamp taken just before it, not with the first one.
    auto before = *first;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const auto after = file_stamp(file);
        ASSERT_TRUE(after);
        EXPECT_FALSE(*after == before);
        before = *after;
    }
}

TEST(TextFormat, FindsTheLineBreaksAndByteOrderMarkOfAFile) {
    struct Case {
        const char* name;
        std::string bytes;
        TextFormat format;
    };
    // Each expected value gives whether a byte order mark leads, the line break chosen, and
    // whether breaks were mixed. Two CRLF against one LF gives CRLF. A tie between LF and CRLF
    // gives LF, and a tie between CRLF and CR gives CRLF. With no break at all, LF is the result.
    const std::vector<Case> cases = {
        {"empty", "", {false, "\n", false}},
        {"no line break", "int x;", {false, "\n", false}},
        {"line feeds", "a\nb\n", {false, "\n", false}},
        {"carriage return + line feed", "a\r\nb\r\n", {false, "\r\n", false}},
        {"carriage returns", "a\rb\r", {false, "\r", false}},
        {"mixed, mostly CRLF", "a\r\nb\r\nc\n", {false, "\r\n", true}},
        {"mixed, mostly CR", "a\rb\rc\r\n", {false, "\r", true}},
        {"mixed tie LF / CRLF", "a\r\nb\n", {false, "\n", true}},
        {"mixed tie CRLF / CR", "a\r\nb\r", {false, "\r\n", true}},
        {"BOM + CRLF", "\xEF\xBB\xBFint x;\r\n", {true, "\r\n", false}},
        {"BOM only", "\xEF\xBB\xBF", {true, "\n", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_text_format(c.bytes), c.format);
    }
}

TEST(TextFormat, SavingWhatWasOpenedGivesBackTheSameBytes) {
    for (const std::string& bytes :
         {""s, "int x;"s, "a\nb\n"s, "a\r\nb\r\n\r\n"s, "a\rb\r"s, "\xEF\xBB\xBF"s,
          "\xEF\xBB\xBF// caf\xC3\xA9\r\nint x;\r\n"s, "\xEF\xBB\xBF\n\n"s}) {
        SCOPED_TRACE(bytes);
        // A file that is not mixed must round-trip byte for byte, including its byte order mark
        // and a file that is only the mark.
        EXPECT_EQ(file_bytes_of(editor_text_of(bytes), detect_text_format(bytes)), bytes);
    }
    // A mixed file is saved with its most common line break throughout.
    const std::string mixed = "a\r\nb\r\nc\nd";
    // Two CRLF beat one LF, so "c\n" becomes "c\r\n", and the last line "d" gets no break added.
    EXPECT_EQ(file_bytes_of(editor_text_of(mixed), detect_text_format(mixed)), "a\r\nb\r\nc\r\nd");
}

TEST(EditorText, IsWhatATextAreaShowsAfterAUtf8Read) {
    // (bytes, text)
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"int x;\n", "int x;\n"},
        {"\xEF\xBB\xBFint x;", "int x;"},
        {"a\r\nb\rc\n", "a\nb\nc\n"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"", ""},
    };
    // Editor text drops a leading byte order mark and turns both CRLF and lone CR into LF, so
    // "a\r\nb\rc\n" becomes three LF-ended lines. The invalid byte \xFF becomes the three bytes
    // shown.
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(editor_text_of(bytes), text);
    }
}

TEST(EditorText, KnowsValidUtf8) {
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xEF\xBF\xBD"));
    // A lone \xE9 and a lead byte \xC3 with nothing after it are both incomplete sequences, so
    // both strings are rejected.
    EXPECT_FALSE(is_valid_utf8("caf\xE9"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));
}

TEST(EditorText, BaseName) {
    EXPECT_EQ(file_base_name("/home/me/prog.c"), "prog.c");
    EXPECT_EQ(file_base_name("prog.c"), "prog.c");
}

TEST(EditorText, DisplayNameIsTheBaseNameAsText) {
    // (path, name shown)
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/me/prog.c", "prog.c"},
        {"/home/me/a%20b.c", "a%20b.c"},
        {"/home/caf\xE9/caf\xE9.c", "caf\xEF\xBF\xBD.c"},
        {"/tmp/\xC3\xA9t\xC3\xA9.c", "\xC3\xA9t\xC3\xA9.c"},
    };
    // Only the last component is shown. Percent escapes stay as written, an invalid byte is
    // replaced as in editor text, and valid UTF-8 passes through unchanged.
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(display_name(path), name);
    }
}

}  // namespace
}  // namespace jex_studio::core
