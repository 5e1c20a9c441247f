/*
 * Drives the file-backed store through real files in a temporary folder, mostly by way of
 * CProgramSettings. A FileStore test starts with two paths, one for the user root and one for the
 * machine root, and no file behind either. It writes through the fixture's settings object and
 * checks the result through that object, a second store on the same paths, or the raw bytes on
 * disk. Files written by hand take the place of another program's output or the remains of a
 * crash. DamagedFile runs the same fixture over a table of unreadable contents, while XdgFiles
 * checks how paths follow from an environment map.
 */
#include "FileSettingsStore.h"
#include "AtomicFile.h"
#include "MessageRecorder.h"
#include "ProgramSettings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace ticksieve {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using test::ReadAll;

// The folders come first because SetUp creates only the temporary root: a test that plants a file
// before the store has written finds no user/ticksieve folder yet.
void WriteFile(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    test::WriteAll(file, content);
}

class FileStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and it holds the real folder name after the call.
        std::string pattern = (fs::temp_directory_path() / "ticksieve-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // These are paths only. The first write has to create the folders and the file, which the
        // test on missing values relies on.
        files = {folder / "user" / "ticksieve" / "registry.ini", folder / "machine" / "ticksieve" / "registry.ini"};
        store = std::make_unique<FileSettingsStore>(files);
        app = std::make_unique<CProgramSettings>(*store, messages);
        Configure(*app);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Static, so that a second settings object over another store, or one in a child process, can
    // address the same key: SOFTWARE\ZNT\TickSieve\Settings under the user root.
    static void Configure(CProgramSettings& settings)
    {
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");
        settings.SetSection("Settings\\");
    }

    // The folder must exist already, or the directory iterator throws. rfind with position 0 is a
    // "starts with" test, so registry.ini itself and its temporary files are not counted. The
    // iterator gives no fixed order, so callers should not rely on which copy comes first.
    std::vector<fs::path> DamagedCopies() const
    {
        std::vector<fs::path> copies;
        for (const auto& item : fs::directory_iterator(files.CurrentUser.parent_path()))
            if (item.path().filename().string().rfind("registry.ini.damaged-", 0) == 0)
                copies.push_back(item.path());
        return copies;
    }

    FileSettingsStore& Store() { return *store; }

    fs::path folder;
    StoreFiles files;
    test::MessageRecorder messages;
    std::unique_ptr<FileSettingsStore> store;
    std::unique_ptr<CProgramSettings> app;
};

TEST_F(FileStore, KeepsTextAndNumbersApartAndReadsBothAsText)
{
    app->WriteEntry("ApplyTo", "3");
    app->WriteDWordEntry("Count", 3);
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "3");
    EXPECT_EQ(app->ReadEntry("Count", "0"), "3");

    // ReadEntry turns both kinds into text, so the stored kind can be seen only by opening the key
    // itself.
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(Store().OpenKey(RootKey::CurrentUser, "SOFTWARE\\ZNT\\TickSieve\\Settings", key), StoreOk);
    ValueInfo text, number;
    ASSERT_EQ(key->QueryValue("ApplyTo", text), StoreOk);
    ASSERT_EQ(key->QueryValue("Count", number), StoreOk);
    EXPECT_EQ(text.Kind, ValueKind::Text);
    EXPECT_EQ(text.Size, 2u) << "the terminating zero counts";
    EXPECT_EQ(number.Kind, ValueKind::DWord);
    // Comparing the whole file pins its layout: one section for the deepest key with none for its
    // parents, values in the order written, and no mark for the terminating zero, which the plain
    // "text" kind implies.
    EXPECT_EQ(ReadAll(files.CurrentUser), "; Settings store: [key path], then name=kind:value per value.\n\n"
                                          "[SOFTWARE\\ZNT\\TickSieve\\Settings]\nApplyTo=text:3\nCount=dword:3\n");
}

// Three ways to have no value give the default: no file, a stored empty text, and a name absent
// from an existing section. None of them counts as an error, so no message appears.
TEST_F(FileStore, MissingAndEmptyValuesReadAsTheDefault)
{
    EXPECT_EQ(app->ReadEntry("Range", "1"), "1") << "no file at all";
    app->WriteEntry("Range", "");
    EXPECT_EQ(app->ReadEntry("Range", "1"), "1");
    EXPECT_EQ(app->ReadEntry("RangeNumber", "1"), "1");
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(FileStore, WriteCreatesTheSectionAndEveryKeyAboveIt)
{
    app->SetSection("Settings\\Indicator\\34");
    app->WriteEntry("2", "14");
    EXPECT_EQ(app->ReadEntry("2", "9"), "14");
    // These parent keys have no section of their own in the file. They exist because a longer
    // section path runs through them.
    for (const char* path : {"SOFTWARE", "SOFTWARE\\ZNT", "SOFTWARE\\ZNT\\TickSieve\\Settings\\Indicator"}) {
        std::unique_ptr<SettingsKey> key;
        EXPECT_EQ(Store().OpenKey(RootKey::CurrentUser, path, key), StoreOk) << path;
    }
    std::unique_ptr<SettingsKey> key;
    // "Indicator\3" is a prefix of "Indicator\34" as a string but not a parent of it, so a match
    // has to end at a backslash.
    EXPECT_NE(Store().OpenKey(RootKey::CurrentUser, "SOFTWARE\\ZNT\\TickSieve\\Settings\\Indicator\\3", key), StoreOk);
}

// A crash between writing the new file and putting it in place leaves its temporary file behind:
// the next write removes the old ones and leaves one that another program is writing now.
TEST_F(FileStore, StaleTemporaryFilesGoAtTheNextWrite)
{
    // This write creates the folder in which the temporary files are planted next.
    app->WriteEntry("ApplyTo", "1");
    const fs::path dir = files.CurrentUser.parent_path();
    // One minute past the age limit, so the test need not wait for a file to grow old.
    const auto old = fs::file_time_type::clock::now() - kStaleTemporaryAge - std::chrono::minutes(1);
    // One file for each outcome: AbC123 is old and goes, xyz789 keeps its fresh time and stays,
    // and notours is old but stays because its name does not fit: seven characters after the dash
    // where the others have six.
    for (const char* name : {"registry.ini.tmp-AbC123", "registry.ini.tmp-xyz789", "registry.ini.tmp-notours"}) {
        // The stream is a temporary that closes at the end of this statement. Were it still open,
        // a later flush could overwrite the old time set below.
        std::ofstream(dir / name) << "[SOFTWARE]\n";
        if (std::string(name) != "registry.ini.tmp-xyz789")
            fs::last_write_time(dir / name, old);
    }
    app->WriteEntry("ApplyTo", "2");
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "2");
    EXPECT_FALSE(fs::exists(dir / "registry.ini.tmp-AbC123"));
    EXPECT_TRUE(fs::exists(dir / "registry.ini.tmp-xyz789")) << "a fresh one is another writer's";
    EXPECT_TRUE(fs::exists(dir / "registry.ini.tmp-notours")) << "not a name the store gives";
}

TEST_F(FileStore, TrailingBackslashAndLetterCaseNameTheSameValue)
{
    app->SetSection("Settings");
    app->WriteEntry("MinOnScan", "0");
    app->SetSection("Settings\\");
    EXPECT_EQ(app->ReadEntry("MinOnScan", "1"), "0");
    EXPECT_EQ(app->ReadEntry("minonscan", "1"), "0");
    // Writes to the existing value under another spelling. A store that compared names exactly
    // would add a second line and leave MinOnScan at 0.
    app->WriteEntry("MINONSCAN", "1");
    app->SetSection("Settings");
    EXPECT_EQ(app->ReadEntry("MinOnScan", "0"), "1");
    EXPECT_NE(ReadAll(files.CurrentUser).find("MinOnScan=text:1"), std::string::npos) << "first spelling stays";
}

// A is stored without a closing zero and B with one. Dropping the last byte without looking at it
// would turn A into "ab".
TEST_F(FileStore, TextStoredWithoutTerminatingZeroComesBackWhole)
{
    WriteFile(files.CurrentUser, "[SOFTWARE\\ZNT\\TickSieve\\Settings]\nA=text-unterminated:abc\nB=text:abc\n");
    EXPECT_EQ(app->ReadEntry("A", ""), "abc");
    EXPECT_EQ(app->ReadEntry("B", ""), "abc");
}

TEST_F(FileStore, EachRootHasItsOwnFile)
{
    app->WriteEntry("ApplyTo", "1");
    CProgramSettings machine(Store(), messages);
    Configure(machine);
    machine.SetRootKey(RootKey::LocalMachine);
    // Same store object, same key path, other root: the user's "1" must not show through, so the
    // default comes back.
    EXPECT_EQ(machine.ReadEntry("ApplyTo", "0"), "0");
    machine.WriteEntry("ApplyTo", "2");
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "1");
    EXPECT_EQ(machine.ReadEntry("ApplyTo", "0"), "2");
    EXPECT_TRUE(fs::exists(files.LocalMachine));
}

TEST_F(FileStore, ReadSeesWhatAnotherProgramWroteLast)
{
    FileSettingsStore otherStore(files);
    CProgramSettings other(otherStore, messages);
    Configure(other);
    app->WriteEntry("ApplyTo", "1");
    EXPECT_EQ(other.ReadEntry("ApplyTo", "0"), "1");
    other.WriteEntry("Range", "2");
    // The other store wrote Range after this one's first write. If this write started from
    // contents kept in memory since then, Range would be lost, so the store has to read the file
    // again before it replaces it.
    app->WriteEntry("ApplyTo", "2");
    EXPECT_EQ(other.ReadEntry("Range", "0"), "2") << "the other program's write survives";
    EXPECT_EQ(other.ReadEntry("ApplyTo", "0"), "2");
    WriteFile(files.CurrentUser, "[SOFTWARE\\ZNT\\TickSieve\\Settings]\nApplyTo=text:0\n");
    EXPECT_EQ(app->ReadEntry("ApplyTo", "9"), "0");
}

TEST_F(FileStore, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int WritesEach = 150;
    // Builds its own store and settings, so that the two processes meet only in the file. The 150
    // texts are spread over seven sections, and every tenth round adds a number, which makes 165
    // values per process.
    auto writeAll = [&](const std::string& who) {
        FileSettingsStore own(files);
        CProgramSettings settings(own, messages);
        Configure(settings);
        for (int i = 0; i < WritesEach; ++i) {
            settings.SetSection("Settings\\" + who + "\\" + std::to_string(i % 7));
            settings.WriteEntry(std::to_string(i), who + std::to_string(i));
            if (i % 10 == 0)
                settings.WriteDWordEntry("n" + std::to_string(i), i);
        }
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has its own copy of the recorder, so it reports messages through its exit code.
    // _exit skips the fixture's TearDown, which would delete the folder while the parent still
    // writes to it.
    if (child == 0) {
        writeAll("child");
        ::_exit(messages.Messages.empty() ? 0 : 1);
    }
    writeAll("parent");
    int status = 0;
    // Waiting comes before the check, since the child may still be writing when the parent has
    // finished.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Reads back through the fixture's store, which wrote nothing here. For i = 23 the child's
    // text is in section Settings\child\2 (23 % 7) under the name 23 and must be "child23".
    for (std::string who : {"child", "parent"}) {
        for (int i = 0; i < WritesEach; ++i) {
            app->SetSection("Settings\\" + who + "\\" + std::to_string(i % 7));
            ASSERT_EQ(app->ReadEntry(std::to_string(i), "lost"), who + std::to_string(i));
            if (i % 10 == 0) {
                ASSERT_EQ(app->ReadEntry("n" + std::to_string(i), "lost"), std::to_string(i));
            }
        }
    }
    EXPECT_TRUE(messages.Messages.empty());
}

// The content follows a readable section in the test file. It is a std::string because it may hold
// zero bytes, at which a plain C string would end.
struct DamageCase
{
    const char* name;
    std::string content;
};

class DamagedFile : public FileStore, public ::testing::WithParamInterface<DamageCase>
{};

TEST_P(DamagedFile, ReadsAsMissingAndIsKeptBeforeItIsReplaced)
{
    const std::string good = "[SOFTWARE\\ZNT\\TickSieve\\Settings]\nRange=text:2\n";
    const std::string content = good + GetParam().content;
    WriteFile(files.CurrentUser, content);

    EXPECT_EQ(app->ReadEntry("Range", "1"), "2") << "the readable part stays readable";
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "0");
    EXPECT_TRUE(DamagedCopies().empty()) << "reading changes nothing";

    // The first write after damage first saves the file aside byte for byte, then writes a new one
    // with the readable values and the new one. The second write below finds no damage and so adds
    // no copy.
    app->WriteEntry("ApplyTo", "1");
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "1");
    EXPECT_EQ(app->ReadEntry("Range", "1"), "2");
    std::vector<fs::path> copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadAll(copies[0]), content);

    app->WriteEntry("ApplyTo", "2");
    EXPECT_EQ(DamagedCopies().size(), 1u) << "the repaired file needs no further copy";
    EXPECT_TRUE(messages.Messages.empty());
}

// The first literal is split after \x7F because E is a hex digit and would be taken into the
// escape. In BrokenSection the line under the bad header must not fall into the good section above
// it, or ApplyTo would read as 1 instead of the default.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedFile,
                         ::testing::Values(DamageCase{"Binary", "\x7F"
                                                                "ELF\x02\x01\x01\0\0\0\0\xFF\xFE\n\x01\x02"s},
                                           DamageCase{"CutOffLine", "ApplyTo=te"},
                                           DamageCase{"UnknownKind", "ApplyTo=binary:0102\n"},
                                           DamageCase{"BadNumber", "ApplyTo=dword:one\n"},
                                           DamageCase{"BrokenSection", "[SOFTWARE\\ZNT\nApplyTo=text:1\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FileStore, FileThatCannotBeReadIsNeverReplaced)
{
    // A folder where the file should be: it cannot be read, whoever runs the test.
    fs::create_directories(files.CurrentUser / "keep");
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "0");
    // A damaged file can be copied aside and then replaced, but here there is nothing to copy, so
    // the write is dropped. The inner folder still being there shows that the store did not clear
    // the path to make room.
    app->WriteEntry("ApplyTo", "1");
    EXPECT_TRUE(fs::is_directory(files.CurrentUser / "keep"));
    EXPECT_EQ(app->ReadEntry("ApplyTo", "0"), "0");
    EXPECT_TRUE(messages.Messages.empty()) << "a store that cannot be opened reads as missing";
}

// A name absent from the map is an unset variable, while a name with an empty string is a variable
// set to nothing. The table has a case for both.
struct XdgCase
{
    const char* name;
    std::map<std::string, std::string> environment;
    const char* user;
    const char* machine;
};

class XdgFiles : public ::testing::TestWithParam<XdgCase>
{};

TEST_P(XdgFiles, FollowTheEnvironment)
{
    const auto& environment = GetParam().environment;
    // Stands in for getenv, with null for an unset name. The returned pointers lead into the
    // parameter's map, which outlives the call.
    StoreFiles found = XdgStoreFiles([&](const char* name) -> const char* {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(found.CurrentUser, fs::path(GetParam().user));
    EXPECT_EQ(found.LocalMachine, fs::path(GetParam().machine));
}

// The machine path comes from the first absolute entry in the list: ":rel:/sys2" splits into an
// empty entry, "rel" and "/sys2", so /sys2 wins. A relative or empty XDG_CONFIG_HOME falls back to
// .config under HOME, and an empty list to /etc/xdg.
INSTANTIATE_TEST_SUITE_P(
    Cases, XdgFiles,
    ::testing::Values(XdgCase{"Set",
                              {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_CONFIG_DIRS", "/sys1:/sys2"}},
                              "/cfg/ticksieve/registry.ini",
                              "/sys1/ticksieve/registry.ini"},
                      XdgCase{"Unset",
                              {{"HOME", "/home/u"}},
                              "/home/u/.config/ticksieve/registry.ini",
                              "/etc/xdg/ticksieve/registry.ini"},
                      XdgCase{"RelativeAndEmptyEntriesIgnored",
                              {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_CONFIG_DIRS", ":rel:/sys2"}},
                              "/home/u/.config/ticksieve/registry.ini",
                              "/sys2/ticksieve/registry.ini"},
                      XdgCase{"EmptyValues",
                              {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_CONFIG_DIRS", ""}},
                              "/home/u/.config/ticksieve/registry.ini",
                              "/etc/xdg/ticksieve/registry.ini"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace ticksieve
