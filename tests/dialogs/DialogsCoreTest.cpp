// The toolkit-free rules behind the preferences and about windows.
#include "Catalogues.h"
#include "PreferenceFields.h"
#include "SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace ticksieve;

namespace {

class MapParameterStore : public IndicatorParameterStore
{
public:
    std::string ReadParameter(FieldId id, const std::string& defaultValue) override
    {
        const auto found = values.find({id.Indicator, id.Position});
        return found == values.end() || found->second.empty() ? defaultValue : found->second;
    }
    void WriteParameter(FieldId id, const std::string& value) override { values[{id.Indicator, id.Position}] = value; }

    std::map<std::pair<int, int>, std::string> values;
};

const PreferenceField& FieldOf(int indicator, int position)
{
    static const auto fields = AllPreferenceFields();
    for (const auto& f : fields)
        if (f.Id == FieldId{indicator, position})
            return f;
    throw std::out_of_range("no such field");
}

} // namespace

TEST(PreferenceFields, EveryParameterOfTheCatalogueHasExactlyOneField)
{
    std::multiset<std::pair<int, int>> laidOut;
    for (const auto& f : AllPreferenceFields())
        laidOut.insert({f.Id.Indicator, f.Id.Position});
    std::multiset<std::pair<int, int>> expected;
    for (int n : Catalogues::Instance().IndicatorsWithParameters()) {
        const std::string& defaults = Catalogues::Instance().indicator(n).DefaultParameters;
        const int count = 1 + static_cast<int>(std::count(defaults.begin(), defaults.end(), ' '));
        for (int p = 1; p <= count; ++p)
            expected.insert({n, p});
    }
    EXPECT_EQ(laidOut, expected);
}

TEST(PreferenceFields, TabsAndGroupsInWindowOrder)
{
    std::vector<std::string> tabs;
    std::vector<std::string> secondTabGroups;
    for (const auto& tab : PreferenceLayout())
        tabs.push_back(tab.Caption);
    for (const auto& group : PreferenceLayout().at(1).Groups)
        secondTabGroups.push_back(group.Caption);
    EXPECT_EQ(tabs, (std::vector<std::string>{"   Indicators 1   ", "   Indicators 2   ", "   Indicators 3   ",
                                              "   Indicators 4   "}));
    EXPECT_EQ(secondTabGroups, (std::vector<std::string>{"Moving Averages (Price)", "Bollinger Bands",
                                                         "Stochastic Slow %K", "Stochastic Slow %D"}));
    // The first fields in control order: ADX, then CCI's array and range.
    const auto fields = AllPreferenceFields();
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(FieldName(fields[0].Id) + FieldName(fields[1].Id) + FieldName(fields[2].Id), "I21I31I32");
}

TEST(PreferenceFields, TagsAndNames)
{
    struct Case
    {
        FieldId id;
        const char* tag;
        const char* name;
    };
    for (const Case& c : {Case{{2, 1}, " 21", "I21"}, Case{{17, 1}, "171", "I171"}, Case{{34, 2}, "342", "I342"},
                          Case{{9, 2}, " 92", "I92"}}) {
        EXPECT_EQ(FieldTag(c.id), c.tag);
        EXPECT_EQ(FieldName(c.id), c.name);
        EXPECT_EQ(ParseFieldTag(c.tag), std::optional<FieldId>(c.id)) << c.tag;
    }
    for (const char* bad : {"", "21", " 2x", "ab1", "1234"})
        EXPECT_FALSE(ParseFieldTag(bad).has_value()) << bad;
}

TEST(PreferenceFields, KindsAndListEntries)
{
    EXPECT_EQ(FieldOf(17, 1).Kind, FieldKind::Decimal);
    EXPECT_EQ(FieldOf(17, 2).Kind, FieldKind::Decimal);
    for (auto [n, p] : {std::pair{34, 2}, std::pair{35, 2}, std::pair{35, 3}})
        EXPECT_EQ(FieldOf(n, p).Kind, FieldKind::FreeText) << n << p;
    EXPECT_EQ(FieldOf(15, 3).Kind, FieldKind::AbsMode);
    EXPECT_EQ(FieldOf(29, 2).Kind, FieldKind::Period);

    const std::vector<std::string> prices{"Close", "Open", "High", "Low", "Average"};
    std::vector<std::string> withVolume = prices;
    withVolume.push_back("Volume");
    for (int n : {3, 15, 16, 34, 35})
        EXPECT_EQ(ListEntries(FieldKind::ArrayList, n), withVolume) << n;
    for (int n : {7, 8, 9, 27, 28, 36, 37, 38, 39})
        EXPECT_EQ(ListEntries(FieldKind::ArrayList, n), prices) << n;
    EXPECT_EQ(ListEntries(FieldKind::AbsMode, 15), (std::vector<std::string>{"False", "True"}));
}

TEST(PreferenceFields, DefaultsComeFromTheCatalogue)
{
    struct Case
    {
        FieldId id;
        const char* value;
    };
    for (const Case& c : {Case{{2, 1}, "14"}, Case{{3, 1}, "Close"}, Case{{3, 2}, "14"}, Case{{17, 1}, "1.02"},
                          Case{{17, 2}, "0.2"}, Case{{15, 3}, "False"}, Case{{6, 3}, "9"}, Case{{27, 2}, "10"},
                          Case{{2, 2}, ""}, Case{{0, 1}, ""}, Case{{99, 1}, ""}})
        EXPECT_EQ(DefaultParameter(c.id), c.value) << FieldName(c.id);
    EXPECT_EQ(IndicatorSection(34), "Settings\\Indicator\\34");
}

struct KeyCase
{
    const char* name;
    FieldKind kind;
    char32_t key;
    const char* result;
    bool passes;
};

class KeyFilter : public testing::TestWithParam<KeyCase>
{};

TEST_P(KeyFilter, DecidesByFieldKind)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(KeyPasses(c.kind, c.key, c.result), c.passes);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFilter,
                         testing::Values(KeyCase{"PeriodDigit", FieldKind::Period, U'7', "147", true},
                                         KeyCase{"PeriodLetter", FieldKind::Period, U'a', "14a", false},
                                         KeyCase{"PeriodPoint", FieldKind::Period, U'.', "14.", false},
                                         KeyCase{"PeriodMinus", FieldKind::Period, U'-', "-14", false},
                                         KeyCase{"PeriodBackspace", FieldKind::Period, U'\b', "1", true},
                                         KeyCase{"DecimalFirstDigit", FieldKind::Decimal, U'0', "0", true},
                                         KeyCase{"DecimalPointAfterDigit", FieldKind::Decimal, U'.', "0.", true},
                                         KeyCase{"DecimalSecondPoint", FieldKind::Decimal, U'.', "0.05.", false},
                                         KeyCase{"DecimalLeadingPoint", FieldKind::Decimal, U'.', ".", false},
                                         KeyCase{"DecimalSlash", FieldKind::Decimal, U'/', "0/", false},
                                         KeyCase{"DecimalLetter", FieldKind::Decimal, U'e', "1e", false},
                                         KeyCase{"DecimalMinus", FieldKind::Decimal, U'-', "-", false},
                                         KeyCase{"DecimalBackspace", FieldKind::Decimal, U'\b', "0.", true},
                                         KeyCase{"FreeTextStar", FieldKind::FreeText, U'*', "Close*", true},
                                         KeyCase{"FreeTextSpace", FieldKind::FreeText, U' ', "Close ", true},
                                         KeyCase{"ArrayLetter", FieldKind::ArrayList, U'H', "H", true},
                                         KeyCase{"ArrayBracketAndPoint", FieldKind::ArrayList, U'(', "(", true},
                                         KeyCase{"ArrayPoint", FieldKind::ArrayList, U'.', "A.", true},
                                         KeyCase{"ArraySpace", FieldKind::ArrayList, U' ', "Close ", false},
                                         KeyCase{"ArrayStar", FieldKind::ArrayList, U'*', "Close*", false},
                                         KeyCase{"ArrayAccentedLetter", FieldKind::ArrayList, U'\u00e9', "\u00e9",
                                                 false},
                                         KeyCase{"AbsModeLetter", FieldKind::AbsMode, U'T', "T", true},
                                         KeyCase{"AbsModeComma", FieldKind::AbsMode, U',', ",", false}),
                         [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST(PreferenceValues, FreshStoreGivesDefaultsAndStoredValuesWin)
{
    MapParameterStore store;
    store.values[{16, 2}] = "9";
    std::map<std::string, std::string> shown;
    for (const auto& v : LoadPreferenceValues(store))
        shown[FieldName(v.Field.Id)] = v.Text;
    EXPECT_EQ(shown.size(), AllPreferenceFields().size());
    EXPECT_EQ(shown["I21"], "14");
    EXPECT_EQ(shown["I161"], "Close");
    EXPECT_EQ(shown["I162"], "9");
    EXPECT_EQ(shown["I153"], "False");
}

struct SaveCase
{
    const char* name;
    FieldId id;
    const char* typed;
    const char* stored;
    const char* shownAfter;
};

class SaveRules : public testing::TestWithParam<SaveCase>
{};

TEST_P(SaveRules, StoresCheckedTrimmedText)
{
    const SaveCase& c = GetParam();
    MapParameterStore store;
    auto values = LoadPreferenceValues(store);
    for (auto& v : values)
        if (v.Field.Id == c.id)
            v.Text = c.typed;
    std::string shown;
    for (const auto& v : SavePreferenceValues(values, store))
        if (v.Field.Id == c.id)
            shown = v.Text;
    EXPECT_EQ((store.values[{c.id.Indicator, c.id.Position}]), c.stored);
    EXPECT_EQ(shown, c.shownAfter);
}

INSTANTIATE_TEST_SUITE_P(Fields, SaveRules,
                         testing::Values(SaveCase{"ClearedPeriodBoxGetsDefault", {2, 1}, "", "14", "14"},
                                         SaveCase{"NonNumberInPeriodBoxGetsDefault", {2, 1}, "fourteen", "14", "14"},
                                         SaveCase{"NumberIsTrimmed", {2, 1}, " 21 ", "21", " 21 "},
                                         SaveCase{"SarDecimalKept", {17, 2}, "0.05", "0.05", "0.05"},
                                         SaveCase{"SarNonNumberGetsDefault", {17, 1}, "0.0.2", "1.02", "1.02"},
                                         SaveCase{"EmptyArrayListGetsDefault", {28, 1}, "", "Close", "Close"},
                                         SaveCase{"BlankArrayListGetsDefault", {3, 1}, "  ", "Close", "Close"},
                                         SaveCase{"TypedArrayKept", {16, 1}, "High", "High", "High"},
                                         SaveCase{"AbsModeTrue", {15, 3}, "True", "True", "True"},
                                         SaveCase{"AmaFactorExpressionKept", {34, 2}, "Close*2", "Close*2", "Close*2"},
                                         SaveCase{"AmaFactorEmptyIsNotChecked", {35, 3}, "", "", ""}),
                         [](const testing::TestParamInfo<SaveCase>& param) { return std::string(param.param.name); });

TEST(PreferenceValues, SaveWritesEveryFieldOnce)
{
    MapParameterStore store;
    SavePreferenceValues(LoadPreferenceValues(store), store);
    EXPECT_EQ(store.values.size(), AllPreferenceFields().size());
    EXPECT_EQ((store.values[{17, 1}]), "1.02");
    EXPECT_EQ((store.values[{38, 2}]), "10");
}

// The registry of a test: a table of (key, value name) -> text.
class TableRegistry : public SystemRegistry
{
public:
    bool GetKeyValue(InfoRoot root, const std::string& key, const std::string& name, std::string& output) const override
    {
        const auto found = values.find(key + "|" + name);
        if (root != InfoRoot::LocalMachine || found == values.end()) {
            output.clear();
            return false;
        }
        output = found->second;
        return true;
    }
    std::map<std::string, std::string> values;
};

struct SysInfoCase
{
    const char* name;
    const char* pathValue;   // nullptr: missing
    const char* folderValue; // nullptr: missing
    bool toolInFolder;
    bool startSucceeds;
    const char* started; // "" when nothing may be started
    bool result;
};

class SysInfo : public testing::TestWithParam<SysInfoCase>
{};

TEST_P(SysInfo, FindsAndStartsTheTool)
{
    const SysInfoCase& c = GetParam();
    TableRegistry registry;
    if (c.pathValue)
        registry.values["SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH"] = c.pathValue;
    if (c.folderValue)
        registry.values["SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO"] = c.folderValue;
    std::vector<std::string> probed;
    std::string started;
    const bool result = StartSysInfo({registry,
                                      [&](const std::string& p) {
                                          probed.push_back(p);
                                          return c.toolInFolder;
                                      },
                                      [&](const std::string& p) {
                                          started = p;
                                          return c.startSucceeds;
                                      }});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(started, c.started);
    if (c.pathValue) {
        EXPECT_TRUE(probed.empty()) << "the PATH value is started without looking for the file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registry, SysInfo,
    testing::Values(SysInfoCase{"PathValueStartedDirectly", "C:\\Tools\\msinfo32.exe", "C:\\Other", false, true,
                                "C:\\Tools\\msinfo32.exe", true},
                    SysInfoCase{"FolderWithTool", nullptr, "C:\\Shared\\MSInfo", true, true,
                                "C:\\Shared\\MSInfo\\MSINFO32.EXE", true},
                    SysInfoCase{"FolderWithoutTool", nullptr, "C:\\Shared\\MSInfo", false, true, "", false},
                    SysInfoCase{"NothingInTheRegistry", nullptr, nullptr, true, true, "", false},
                    SysInfoCase{"StartFails", "C:\\Tools\\msinfo32.exe", nullptr, false, false,
                                "C:\\Tools\\msinfo32.exe", false}),
    [](const testing::TestParamInfo<SysInfoCase>& param) { return std::string(param.param.name); });

TEST(SysInfo, WithoutARegistryNothingStarts)
{
    NoSystemRegistry registry;
    bool started = false;
    EXPECT_FALSE(StartSysInfo({registry, [](const std::string&) { return true; },
                               [&](const std::string&) {
                                   started = true;
                                   return true;
                               }}));
    EXPECT_FALSE(started);
}

TEST(RegistryValueText, TextsLoseTheirTerminatorNumbersBecomeDecimal)
{
    std::string out = "unchanged";
    RegistryValueText(InfoValueKind::Text, "C:\\X\0", 5, out);
    EXPECT_EQ(out, "C:\\X");
    RegistryValueText(InfoValueKind::Text, "C:\\Y", 4, out);
    EXPECT_EQ(out, "C:\\Y");
    RegistryValueText(InfoValueKind::Text, "", 0, out);
    EXPECT_EQ(out, "");
    const char minusTwo[] = {'\xfe', '\xff', '\xff', '\xff'};
    RegistryValueText(InfoValueKind::Number, minusTwo, 4, out);
    EXPECT_EQ(out, "-2");
    const char big[] = {'\x10', '\x27', '\0', '\0'};
    RegistryValueText(InfoValueKind::Number, big, 4, out);
    EXPECT_EQ(out, "10000");
    out = "kept";
    RegistryValueText(InfoValueKind::Other, "zz", 2, out);
    EXPECT_EQ(out, "kept");
}
