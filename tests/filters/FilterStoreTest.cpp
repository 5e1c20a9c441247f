#include "FilterStore.h"
#include "AtomicFile.h"
#include "FilterFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace ticksieve;
namespace fs = std::filesystem;

namespace {

using test::ReadAll;
using test::WriteAll;

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string Damaged = "[markets]\r\n0\tMine\r\n";
const std::string Valid = "[Markets]\r\n1\tNYSE\r\n[Groups]\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n";

class FilterStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A random part keeps two runs of the suite at once (a sanitizer build beside the normal one) apart.
        folder =
            fs::temp_directory_path() / ("ticksieve-filters-" + std::to_string(std::random_device{}()) + "-" +
                                         std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        prompts.AskYesNo = [this](const std::string& title, const std::string& text) {
            questions.push_back(title + "|" + text);
            return answer;
        };
        prompts.ShowError = [this](const std::string& title, const std::string& text) {
            errors.push_back(title + "|" + text);
        };
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    FilterPrompts prompts;
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
};

TEST_F(FilterStoreTest, MissingFileIsCreatedSilently)
{
    FilterStore store(prompts);
    const auto loaded = store.Load(folder);
    EXPECT_TRUE(loaded.FromFile);
    EXPECT_EQ(loaded.List, DefaultFilterList());
    EXPECT_EQ(ReadAll(FilterStore::FilePath(folder)), DefaultFilterFileText());
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"tempFilter.txt"}));
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FilterStoreTest, DamagedFileAsksAndYesKeepsItAsTheBackup)
{
    WriteAll(FilterStore::FilePath(folder), Damaged);
    WriteAll(FilterStore::BackupPath(folder), "older backup");
    answer = true;
    FilterStore store(prompts);
    const auto loaded = store.Load(folder);
    EXPECT_EQ(questions, (std::vector<std::string>{
                             "Configuration File Error|There was an error with the configuration file. It will be "
                             "re-created.\nWould you like to backup your old file?"}));
    EXPECT_EQ(loaded.List, DefaultFilterList());
    EXPECT_EQ(ReadAll(FilterStore::BackupPath(folder)), Damaged);
    EXPECT_EQ(ReadAll(FilterStore::FilePath(folder)), DefaultFilterFileText());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FilterStoreTest, DamagedFileAnsweredNoIsReplacedWithoutBackup)
{
    WriteAll(FilterStore::FilePath(folder), Damaged);
    answer = false;
    FilterStore store(prompts);
    store.Load(folder);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(fs::exists(FilterStore::BackupPath(folder)));
    EXPECT_EQ(ReadAll(FilterStore::FilePath(folder)), DefaultFilterFileText());
}

TEST_F(FilterStoreTest, FailedBackupLeavesTheDamagedFileAlone)
{
    WriteAll(FilterStore::FilePath(folder), Damaged);
    FilterStore store(prompts, [](const fs::path& target, std::string_view bytes) -> std::string {
        if (target.filename() == "tempFilter.bak")
            return "disk full";
        return ReplaceFileAtomically(target, bytes).Reason;
    });
    const auto loaded = store.Load(folder);
    EXPECT_FALSE(loaded.FromFile);
    EXPECT_EQ(loaded.List, DefaultFilterList());
    EXPECT_EQ(ReadAll(FilterStore::FilePath(folder)), Damaged);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("disk full"), std::string::npos) << errors[0];
}

TEST_F(FilterStoreTest, MissingFolderGivesAMessageAndTheDefaultList)
{
    FilterStore store(prompts);
    const auto loaded = store.Load(folder / "gone");
    EXPECT_FALSE(loaded.FromFile);
    EXPECT_EQ(loaded.List, DefaultFilterList());
    EXPECT_EQ(loaded.Expression, "");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

TEST_F(FilterStoreTest, NoDatabaseFolderReadsNothingAndWritesNothing)
{
    FilterStore store(prompts);
    EXPECT_EQ(store.Load(fs::path()).List, DefaultFilterList());
    FilterList list;
    list.AppendEntry(MarketsSection, "NYSE", StateInclude);
    EXPECT_EQ(store.Save(fs::path(), list), "( MarketID(1) == \"NYSE\" )");
    EXPECT_TRUE(errors.empty());
}

TEST_F(FilterStoreTest, UnreadableFileIsNotOverwritten)
{
    fs::create_directories(FilterStore::FilePath(folder)); // a folder where the file should be
    FilterStore store(prompts);
    const auto loaded = store.Load(folder);
    EXPECT_FALSE(loaded.FromFile);
    EXPECT_TRUE(fs::is_directory(FilterStore::FilePath(folder)));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FilterStoreTest, SaveWritesTheListAndReturnsTheSaveTimeExpression)
{
    WriteAll(FilterStore::FilePath(folder), Valid);
    FilterStore store(prompts);
    auto loaded = store.Load(folder);
    EXPECT_EQ(loaded.Expression, "( MarketID(1) == \"NYSE\" )");
    loaded.List.AppendEntry(GroupsSection, "Stocks", StateInclude);
    EXPECT_EQ(store.Save(folder, loaded.List), "( MarketID(1) == \"NYSE\"\r\nOR GroupID(1)  == \"Stocks\" )");
    EXPECT_EQ(ReadAll(FilterStore::FilePath(folder)),
              "[Markets]\r\n1\tNYSE\r\n[Groups]\r\n1\tStocks\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n");
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"tempFilter.txt"}));
}

TEST_F(FilterStoreTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    WriteAll(FilterStore::FilePath(folder), Valid);
    FilterStore store(prompts, [](const fs::path&, std::string_view) { return std::string("no space left"); });
    FilterList list;
    list.AppendEntry(MarketsSection, "AMEX", StateExclude);
    EXPECT_EQ(store.Save(folder, list), "( MarketID(1) != \"AMEX\" )");
    EXPECT_EQ(ReadAll(FilterStore::FilePath(folder)), Valid);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no space left"), std::string::npos);
}

TEST_F(FilterStoreTest, SaveIntoAMissingFolderSaysSo)
{
    FilterStore store(prompts);
    store.Save(folder / "gone", DefaultFilterList());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

#ifndef _WIN32
// A real write that fails half-way (the file size limit stands in for a full disk, also for root).
TEST_F(FilterStoreTest, WriteFailingHalfWayLeavesTargetAndFolderAsTheyWere)
{
    const fs::path target = FilterStore::FilePath(folder);
    WriteAll(target, Valid);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failure = ReplaceFileAtomically(target, std::string(5000, 'x')).Reason;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(ReadAll(target), Valid);
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"tempFilter.txt"}));
}
#endif

TEST_F(FilterStoreTest, ReplaceOverwritesAnExistingFileWhole)
{
    const fs::path target = folder / "file.txt";
    WriteAll(target, std::string(10000, 'a'));
    EXPECT_EQ(ReplaceFileAtomically(target, "short").Reason, "");
    EXPECT_EQ(ReadAll(target), "short");
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"file.txt"}));
}

} // namespace
