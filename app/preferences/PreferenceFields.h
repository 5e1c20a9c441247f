#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// What kind of control edits a parameter, which decides its list entries and its key filter.
enum class FieldKind
{
    Period,    // number box for whole numbers: digits only
    Decimal,   // number box for decimal numbers (the Parabolic SAR factors)
    FreeText,  // box that takes any text, for instance an AFL expression (the AMA factors)
    ArrayList, // editable list of price arrays
    AbsMode,   // fixed list "False" / "True"
};

// Which parameter a field holds: indicator number and parameter position 1..3.
struct FieldId
{
    int Indicator = 0;
    int Position = 0;
    bool operator==(const FieldId&) const = default;
};

struct PreferenceField
{
    FieldId Id;
    FieldKind Kind = FieldKind::Period;
    std::string Label; // caption before the field; empty in a table group (the column heading names it)
    std::string Unit;  // caption after the field ("periods", "points") or empty
};

// One line of a group: a single field, or in a table group one indicator's fields under the column headings.
struct PreferenceRow
{
    std::string Caption; // row caption of a table group; empty otherwise
    std::string ToolTip; // explanation of the row caption, when the caption abbreviates
    std::vector<PreferenceField> Fields;
};

struct PreferenceGroup
{
    std::string Caption;
    std::vector<std::string> ColumnHeadings; // non-empty for a table group
    std::vector<PreferenceRow> Rows;
};

struct PreferenceTab
{
    std::string Caption; // with the three spaces on each side
    std::vector<PreferenceGroup> Groups;
};

// The preferences window's tabs, groups and fields, in the window's control order.
const std::vector<PreferenceTab>& PreferenceLayout();

// Every field in control order (tab by tab, group by group, row by row).
std::vector<PreferenceField> AllPreferenceFields();

// The field's tag: indicator number right-aligned in two characters, then the position (" 21", "171").
std::string FieldTag(FieldId id);
// Inverse of FieldTag: the trimmed first two characters and the last one. Empty for a malformed tag.
std::optional<FieldId> ParseFieldTag(std::string_view tag);
// The field's control name: "I", number, position ("I21", "I171").
std::string FieldName(FieldId id);

// Entries of a list field; the arrays of CCI, ROC, RSI, AMA and AMA2 include "Volume".
std::vector<std::string> ListEntries(FieldKind kind, int indicator);

// Parameter `position` of the indicator's catalogue defaults; empty when it has none there.
std::string DefaultParameter(FieldId id);

// Settings section of an indicator's parameters ("Settings\Indicator\34"); the value name is the position.
std::string IndicatorSection(int indicator);

// Whether a typed character reaches the field. `resultText` is the field's text as it would read with the
// character inserted. Backspace is '\b'.
bool KeyPasses(FieldKind kind, char32_t key, std::string_view resultText);

// Where the parameters are kept.
class IndicatorParameterStore
{
public:
    virtual ~IndicatorParameterStore() = default;
    virtual std::string ReadParameter(FieldId id, const std::string& defaultValue) = 0;
    virtual void WriteParameter(FieldId id, const std::string& value) = 0;
};

struct FieldValue
{
    PreferenceField Field;
    std::string Text;
};

// The text each field shows when the window opens: the stored value or the catalogue default.
std::vector<FieldValue> LoadPreferenceValues(IndicatorParameterStore& store);

// The text a field keeps on OK: the catalogue default for a number box that does not hold a number or an
// empty list; factor boxes keep any text. Leading and trailing blanks are not removed here.
std::string CheckedFieldText(const PreferenceField& field, const std::string& text);

// Saves every field in order (checked, then trimmed of blanks) and returns the texts the fields show afterwards.
std::vector<FieldValue> SavePreferenceValues(const std::vector<FieldValue>& values, IndicatorParameterStore& store);

} // namespace ticksieve
