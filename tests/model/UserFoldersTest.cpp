/*
 * Checks where the program keeps its data and formula files: beside the program when that folder
 * can be written, else in a folder of the user's. One table test feeds made-up environments to
 * PerUserDataFolder; the others work on real folders in a temporary tree built by the fixture.
 * Refused writes are mostly simulated by a probe passed as the last argument, so those cases do
 * not depend on the account's rights. Each choice is judged by its returned fields, and often also
 * by what it left on disk.
 */
#include "UserFolders.h"
#include "AtomicFile.h"
#include "TempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace ticksieve {
namespace {

namespace fs = std::filesystem;

// The leading flag decides which variables count. With true only AppData is used: when it is empty
// the result is an empty path, even though the other two are set. With false AppData is ignored,
// and XdgDataHome comes before Home.
TEST(PerUserDataFolder, FollowsThePlatformAndTheEnvironment)
{
    struct Case
    {
        UserFolderEnvironment environment;
        fs::path expected;
    };
    const Case cases[] = {
        {{true, "C:\\Users\\ann\\AppData\\Roaming", "/xdg", "/home/ann"},
         fs::path("C:\\Users\\ann\\AppData\\Roaming") / "TickSieve"},
        {{true, "", "/xdg", "/home/ann"}, {}},
        {{false, "C:\\x", "/xdg/data", "/home/ann"}, fs::path("/xdg/data/ticksieve")},
        // A relative XDG_DATA_HOME is not a base folder: the default one under the home folder is used.
        {{false, "", "relative/data", "/home/ann"}, fs::path("/home/ann/.local/share/ticksieve")},
        {{false, "", "", "/home/ann"}, fs::path("/home/ann/.local/share/ticksieve")},
        {{false, "", "", ""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerUserDataFolder(c.environment), c.expected)
            << c.environment.AppData << "|" << c.environment.XdgDataHome << "|" << c.environment.Home;
}

class UserFoldersTest : public testing::Test
{
protected:
    // Only the program folder is made. The user's folder stays absent, so a test can tell whether
    // the choice created it.
    UserFoldersTest() { fs::create_directories(program); }
    // A test that takes the write permission from the host's folder gives it back here, so that it can be removed.
    ~UserFoldersTest() override
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole test run.
        std::error_code ignored;
        fs::permissions(root / "Host", fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    static void Write(const fs::path& file, const std::string& bytes) { test::WriteAll(file, bytes); }
    static std::string Read(const fs::path& file) { return test::ReadAll(file); }
    // The program folder as an installation owned by another user: nothing can be made in it.
    FolderProbe ReadOnly(const fs::path& folder) const
    {
        // The folder is captured by value because the returned probe outlives the argument. Only
        // that exact path is refused; another one, such as the user's folder, gets the real write
        // check.
        return [folder](const fs::path& asked) {
            return asked == folder ? std::string("Permission denied") : FolderWriteProblem(asked);
        };
    }

    // The order of these members matters: each path is built from the one above it. Being first,
    // the temporary folder is also destroyed last, after the destructor's body has given the
    // permission back.
    test::TempFolder temp;
    const fs::path root = temp.Path();
    const fs::path program = root / "Host" / "TickSieve";
    const fs::path user = root / "home" / ".local" / "share" / "ticksieve";
};

TEST_F(UserFoldersTest, WritableProgramFolderKeepsTheFilesBesideTheProgram)
{
    Write(program / "SIEVES", "installed");
    const FolderChoice choice = ChooseDataFolder(program, user, "SIEVES");
    EXPECT_EQ(choice.Folder, program);
    EXPECT_FALSE(choice.PerUser);
    EXPECT_EQ(choice.Problem, "");
    EXPECT_FALSE(fs::exists(user)) << "nothing is made in the user's folder";
    // One entry is the installed SIEVES; a leftover probe file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1) << "the probe is gone";
}

TEST_F(UserFoldersTest, ReadOnlyProgramFolderUsesTheUsersFolderSeededOnceWithTheInstalledFile)
{
    Write(program / "SIEVES", "installed");
    FolderChoice choice = ChooseDataFolder(program, user, "SIEVES", ReadOnly(program));
    EXPECT_EQ(choice.Folder, user);
    EXPECT_TRUE(choice.PerUser);
    EXPECT_EQ(choice.Problem, "");
    EXPECT_EQ(Read(user / "SIEVES"), "installed");
    EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 1) << "no temporary copy left";

    // The user's own library is never replaced by the installed one again.
    Write(user / "SIEVES", "the user's scans");
    // Same call as before, but the user's file now exists, so it must be kept: seeding happens
    // only when the file is missing.
    choice = ChooseDataFolder(program, user, "SIEVES", ReadOnly(program));
    EXPECT_EQ(choice.Folder, user);
    EXPECT_EQ(Read(user / "SIEVES"), "the user's scans");
}

TEST_F(UserFoldersTest, ReadOnlyProgramFolderWithoutAFileGivesAnEmptyUsersFolder)
{
    const FolderChoice choice = ChooseDataFolder(program, user, "SIEVES", ReadOnly(program));
    EXPECT_EQ(choice.Folder, user);
    EXPECT_EQ(choice.Problem, "");
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_FALSE(fs::exists(user / "SIEVES"));
}

TEST_F(UserFoldersTest, UnusableFoldersAreNamedWithTheirCause)
{
    // A file where the user's folder should be.
    fs::create_directories(user.parent_path());
    // A plain file at this path makes creating the directory fail for real, while the program
    // folder is refused by the probe. Problem must then carry both causes in one text, hence the
    // searches for parts of it.
    Write(user, "in the way");
    FolderChoice choice = ChooseDataFolder(program, user, "SIEVES", ReadOnly(program));
    EXPECT_TRUE(choice.PerUser);
    EXPECT_NE(choice.Problem.find("The program folder " + program.string() + " cannot be written (Permission denied)."),
              std::string::npos)
        << choice.Problem;
    EXPECT_NE(choice.Problem.find("The folder " + user.string() + " cannot be created: "), std::string::npos)
        << choice.Problem;

    // An empty path is what PerUserDataFolder returns when no base folder is known.
    choice = ChooseDataFolder(program, {}, "SIEVES", ReadOnly(program));
    EXPECT_NE(choice.Problem.find("the home folder is not set"), std::string::npos) << choice.Problem;
}

TEST_F(UserFoldersTest, FormulaFolderIsTheHostsWhenItCanBeWrittenElseTheUsers)
{
    const fs::path host = root / "Host" / "Formulas";
    // Missing but possible: made, as a run has always made it.
    FolderChoice choice = ChooseFormulaFolder(host, user);
    EXPECT_EQ(choice.Folder, host);
    EXPECT_FALSE(choice.PerUser);
    EXPECT_TRUE(fs::is_directory(host));

    // The folder exists and is writable by now, so only the probe's refusal can move the choice to
    // the user's folder.
    choice = ChooseFormulaFolder(host, user, ReadOnly(host));
    EXPECT_EQ(choice.Folder, user / "Formulas");
    EXPECT_TRUE(choice.PerUser);
    EXPECT_EQ(choice.Problem, "");
    EXPECT_TRUE(fs::is_directory(user / "Formulas"));
}

TEST_F(UserFoldersTest, WriteProblemOfARealFolder)
{
    EXPECT_EQ(FolderWriteProblem(program), "");
    EXPECT_NE(FolderWriteProblem(root / "missing"), "");
    Write(root / "file", "x");
    EXPECT_NE(FolderWriteProblem(root / "file"), "");
#if !defined(_WIN32)
    if (::geteuid() != 0) { // the superuser writes into any folder
        // Replaces all permission bits: without write nothing can be made in Host, while read and
        // execute still let its entries be looked up.
        fs::permissions(root / "Host", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(FolderWriteProblem(root / "Host"), std::make_error_code(std::errc::permission_denied).message());
        // Formulas does not exist yet, so here creating it fails for real, without a simulated
        // probe. Falling back to the user's folder counts as success, so Problem stays empty.
        const FolderChoice choice = ChooseFormulaFolder(root / "Host" / "Formulas", user);
        EXPECT_EQ(choice.Folder, user / "Formulas");
        EXPECT_EQ(choice.Problem, "");
    }
#endif
}

} // namespace
} // namespace ticksieve
