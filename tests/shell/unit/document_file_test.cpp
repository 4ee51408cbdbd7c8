/*
 * Tests of the shell's file helpers. write_file_atomically returns nullopt on success and an error
 * text on failure; editor_text_of, is_valid_utf8 and file_base_name are the text helpers. The
 * fixture creates a fresh directory for each test with mkdtemp and removes it afterwards. Its
 * helpers write and read raw bytes, read permission bits and count directory entries. The write
 * tests check exact bytes, that no temporary file is left behind, how file modes are set, writing
 * through symbolic links, and failures that leave the old content in place.
 */
#include "shell/document_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace jex_studio::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class DocumentFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's mutable buffer
        // and why dir is taken from pattern afterwards.
        std::string pattern = (fs::temp_directory_path() / "jex-document-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    static void put(const fs::path& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }
    static mode_t mode_of(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits, so the result compares directly with values like 0644.
        return st.st_mode & 07777;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
};

TEST_F(DocumentFileTest, WritesExactlyTheBytesGiven) {
    // The s suffix keeps the embedded NUL and everything after it. The write must reproduce tabs,
    // the NUL and the two-byte UTF-8 tail exactly.
    const std::string bytes = "int main(void) {\n\treturn 0;\n}\n\0tail\xC3\xA9"s;
    const fs::path file = dir / "prog.c";
    ASSERT_EQ(write_file_atomically(file, bytes), std::nullopt);
    EXPECT_EQ(get(file), bytes);
    // Only prog.c may be in the directory, so any temporary file used for the write must be gone.
    EXPECT_EQ(entries(), 1u) << "the temporary file is left behind";
}

TEST_F(DocumentFileTest, ANewFileGetsTheUmaskedDefaultAndAnExistingOneKeepsItsMode) {
    // Under umask 022 a new file is expected to come out as 0644. The old umask is put back
    // straight after the write.
    const mode_t old_umask = ::umask(022);
    ASSERT_EQ(write_file_atomically(dir / "new.c", "x"), std::nullopt);
    ::umask(old_umask);
    EXPECT_EQ(mode_of(dir / "new.c"), 0644u);

    // An existing file keeps its mode when it is replaced, including 0444, whose content is still
    // replaced.
    for (const mode_t mode : {0600u, 0640u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        const fs::path file = dir / "kept.c";
        put(file, "old");
        ::chmod(file.c_str(), mode);
        ASSERT_EQ(write_file_atomically(file, "new"), std::nullopt);
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(get(file), "new");
        fs::remove(file);
    }
    // A third argument sets the mode of a newly created file.
    ASSERT_EQ(write_file_atomically(dir / "copy.json", "{}", 0600), std::nullopt);
    EXPECT_EQ(mode_of(dir / "copy.json"), 0600u);
}

TEST_F(DocumentFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir / "real");
    put(dir / "real" / "prog.c", "old");
    // (link, relative target) — a chain of links and a link into another directory.
    fs::create_symlink("real/prog.c", dir / "link.c");
    fs::create_symlink("link.c", dir / "chain.c");
    // Writing through a single link or a chain of links changes the final target, and each name
    // stays a link instead of becoming a regular file.
    for (const char* name : {"link.c", "chain.c"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(write_file_atomically(dir / name, name), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(get(dir / "real" / "prog.c"), name);
    }
    // A dangling link creates the file it names.
    fs::create_symlink("real/later.c", dir / "dangling.c");
    ASSERT_EQ(write_file_atomically(dir / "dangling.c", "made"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.c"));
    EXPECT_EQ(get(dir / "real" / "later.c"), "made");
}

TEST_F(DocumentFileTest, AFailureNamesTheSystemErrorAndLeavesTheOldFileAlone) {
    put(dir / "prog.c", "old");
    fs::create_directory(dir / "folder.c");
    struct Case {
        const char* name;
        fs::path target;
        const char* expected;
    };
    std::vector<Case> cases = {
        {"vanished directory", dir / "gone" / "prog.c", "No such file or directory"},
        {"a directory in the way", dir / "folder.c", "Is a directory"},
    };
    if (::geteuid() != 0) {  // the superuser writes into read-only directories
        fs::create_directory(dir / "readonly");
        put(dir / "readonly" / "prog.c", "old");
        ::chmod((dir / "readonly").c_str(), 0555);
        cases.push_back({"read-only directory", dir / "readonly" / "prog.c", "Permission denied"});
    }
    // Each failure must return a message that contains the system's error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = write_file_atomically(c.target, "new");
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.expected), std::string::npos) << *error;
    }
    // The failed writes changed neither prog.c nor the folder, and left no temporary file inside
    // folder.c.
    EXPECT_EQ(get(dir / "prog.c"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "folder.c"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.c"));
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
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(editor_text_of(bytes), text);
    }
}

TEST(EditorText, KnowsValidUtf8) {
    // An encoded U+FFFD is valid UTF-8. A lone 0xE9 and a lead byte 0xC3 with no continuation byte
    // are not.
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xEF\xBF\xBD"));
    EXPECT_FALSE(is_valid_utf8("caf\xE9"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));
}

TEST(EditorText, BaseName) {
    EXPECT_EQ(file_base_name("/home/me/prog.c"), "prog.c");
    EXPECT_EQ(file_base_name("prog.c"), "prog.c");
}

}  // namespace
}  // namespace jex_studio::shell
