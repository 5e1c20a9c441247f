#include "PreferenceFields.h"

#include "Catalogues.h"
#include "NumberText.h"

#include <cctype>

namespace ticksieve {

namespace {

PreferenceField Field(int indicator, int position, FieldKind kind, std::string label = {}, std::string unit = {})
{
    return {{indicator, position}, kind, std::move(label), std::move(unit)};
}

PreferenceField Periods(int indicator, int position, std::string label)
{
    return Field(indicator, position, FieldKind::Period, std::move(label), "periods");
}

PreferenceField Array(int indicator)
{
    return Field(indicator, 1, FieldKind::ArrayList, "Array");
}

// A group with one field per line.
PreferenceGroup Simple(std::string caption, std::vector<PreferenceField> fields)
{
    PreferenceGroup group{std::move(caption), {}, {}};
    for (auto& f : fields)
        group.Rows.push_back({{}, {}, {std::move(f)}});
    return group;
}

// A group with one indicator per line: the price array and the periods, under column headings.
PreferenceRow ArrayPeriodsRow(std::string caption, int indicator, std::string toolTip = {})
{
    return {std::move(caption),
            std::move(toolTip),
            {Field(indicator, 1, FieldKind::ArrayList), Field(indicator, 2, FieldKind::Period)}};
}

PreferenceTab FirstIndicatorsTab()
{
    return {"   Indicators 1   ",
            {
                Simple("ADX", {Periods(2, 1, "Range")}),
                Simple("CCI", {Array(3), Periods(3, 2, "Range")}),
                Simple("Chaikin", {Periods(4, 1, "Fast"), Periods(4, 2, "Slow")}),
                Simple("MACD", {Periods(5, 1, "Fast"), Periods(5, 2, "Slow")}),
                Simple("MFI", {Periods(24, 1, "Range")}),
                Simple("ROC", {Array(15), Periods(15, 2, "Range"), Field(15, 3, FieldKind::AbsMode, "absmode")}),
                Simple("RSI", {Array(16), Periods(16, 2, "Range")}),
                Simple("Signal (MACD)", {Periods(6, 1, "Fast"), Periods(6, 2, "Slow"), Periods(6, 3, "Signal")}),
                Simple("Volume", {Periods(23, 1, "Average")}),
            }};
}

PreferenceTab SecondIndicatorsTab()
{
    PreferenceGroup priceAverages{
        "Moving Averages (Price)",
        {"Array", "Periods"},
        {ArrayPeriodsRow("Short-time", 7), ArrayPeriodsRow("Medium-time", 8), ArrayPeriodsRow("Long-time", 9)}};
    PreferenceGroup bands{"Bollinger Bands", {"Array", "Periods", "Width"}, {}};
    for (auto [caption, indicator] : {std::pair{"Top", 28}, std::pair{"Bottom", 27}})
        bands.Rows.push_back({caption,
                              {},
                              {Field(indicator, 1, FieldKind::ArrayList), Field(indicator, 2, FieldKind::Period),
                               Field(indicator, 3, FieldKind::Period)}});
    return {"   Indicators 2   ",
            {
                priceAverages,
                bands,
                Simple("Stochastic Slow %K", {Periods(31, 1, "Range"), Periods(31, 2, "Slow %K")}),
                Simple("Stochastic Slow %D",
                       {Periods(18, 1, "Range"), Periods(18, 2, "Slow %K"), Periods(18, 3, "Slow %D")}),
            }};
}

PreferenceTab ThirdIndicatorsTab()
{
    using K = FieldKind;
    return {"   Indicators 3   ",
            {
                Simple("Price Oscillator", {Periods(25, 1, "Fast"), Periods(25, 2, "Slow")}),
                Simple("TRIX", {Periods(20, 1, "Range")}),
                Simple("Average True Range", {Periods(32, 1, "Range")}),
                Simple("Parabolic SAR",
                       {Field(17, 1, K::Decimal, "Accel", "points"), Field(17, 2, K::Decimal, "Max", "points")}),
                Simple("Ultimate", {Periods(21, 1, "Fast"), Periods(21, 2, "Slow"), Periods(21, 3, "Signal")}),
                Simple("Random Walk Index", {Periods(30, 1, "Min"), Periods(30, 2, "Max")}),
                Simple("Relative Momentum Index",
                       {Field(29, 1, K::Period, "Periods"), Field(29, 2, K::Period, "Momentum")}),
                Simple("Volume Oscillator", {Periods(26, 1, "Fast"), Periods(26, 2, "Slow")}),
            }};
}

PreferenceTab FourthIndicatorsTab()
{
    using K = FieldKind;
    return {"   Indicators 4   ",
            {
                Simple("AMA", {Array(34), Field(34, 2, K::FreeText, "Smoothing Factor")}),
                Simple("AMA2", {Array(35), Field(35, 2, K::FreeText, "Smoothing Factor"),
                                Field(35, 3, K::FreeText, "Feedback Factor")}),
                PreferenceGroup{"Moving Averages",
                                {"Array", "Periods"},
                                {ArrayPeriodsRow("EMA", 36), ArrayPeriodsRow("DEMA", 39), ArrayPeriodsRow("TEMA", 37),
                                 ArrayPeriodsRow("Wilders", 38, "Wilders smoothing")}},
            }};
}

// The tabs of the dialog in order, each a list of groups of fields.
std::vector<PreferenceTab> BuildLayout()
{
    return {FirstIndicatorsTab(), SecondIndicatorsTab(), ThirdIndicatorsTab(), FourthIndicatorsTab()};
}

bool IsLetterOrDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

} // namespace

const std::vector<PreferenceTab>& PreferenceLayout()
{
    static const std::vector<PreferenceTab> layout = BuildLayout();
    return layout;
}

std::vector<PreferenceField> AllPreferenceFields()
{
    std::vector<PreferenceField> fields;
    for (const auto& tab : PreferenceLayout())
        for (const auto& group : tab.Groups)
            for (const auto& row : group.Rows)
                fields.insert(fields.end(), row.Fields.begin(), row.Fields.end());
    return fields;
}

std::string FieldTag(FieldId id)
{
    std::string number = std::to_string(id.Indicator);
    if (number.size() < 2)
        number.insert(0, 2 - number.size(), ' ');
    return number + std::to_string(id.Position);
}

std::optional<FieldId> ParseFieldTag(std::string_view tag)
{
    if (tag.size() != 3)
        return std::nullopt;
    std::string_view number = tag.substr(0, 2);
    while (!number.empty() && number.front() == ' ')
        number.remove_prefix(1);
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(tag[2])))
        return std::nullopt;
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return FieldId{std::stoi(std::string(number)), tag[2] - '0'};
}

std::string FieldName(FieldId id)
{
    return "I" + std::to_string(id.Indicator) + std::to_string(id.Position);
}

std::vector<std::string> ListEntries(FieldKind kind, int indicator)
{
    if (kind == FieldKind::AbsMode)
        return {"False", "True"};
    if (kind != FieldKind::ArrayList)
        return {};
    std::vector<std::string> entries{"Close", "Open", "High", "Low", "Average"};
    for (int withVolume : {3, 15, 16, 34, 35})
        if (indicator == withVolume)
            entries.push_back("Volume");
    return entries;
}

std::string DefaultParameter(FieldId id)
{
    const auto& catalogues = Catalogues::Instance();
    if (!catalogues.IsIndicator(id.Indicator) || id.Position < 1)
        return {};
    const std::string& defaults = catalogues.indicator(id.Indicator).DefaultParameters;
    std::size_t start = 0;
    for (int p = 1;; ++p) {
        const std::size_t end = defaults.find(' ', start);
        if (p == id.Position)
            return defaults.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

std::string IndicatorSection(int indicator)
{
    return "Settings\\Indicator\\" + std::to_string(indicator);
}

bool KeyPasses(FieldKind kind, char32_t key, std::string_view resultText)
{
    if (key == U'\b')
        return true;
    const bool digit = key >= U'0' && key <= U'9';
    switch (kind) {
    case FieldKind::FreeText: return true;
    case FieldKind::Decimal: return (digit || key == U'.' || key == U'/') && IsNumericText(resultText);
    case FieldKind::Period: return digit;
    case FieldKind::ArrayList:
    case FieldKind::AbsMode: return IsLetterOrDigit(key) || key == U'(' || key == U')' || key == U'.';
    }
    return false;
}

std::vector<FieldValue> LoadPreferenceValues(IndicatorParameterStore& store)
{
    std::vector<FieldValue> values;
    for (const auto& field : AllPreferenceFields()) {
        const std::string defaultValue = DefaultParameter(field.Id);
        if (defaultValue.empty())
            continue;
        values.push_back({field, store.ReadParameter(field.Id, defaultValue)});
    }
    return values;
}

std::string CheckedFieldText(const PreferenceField& field, const std::string& text)
{
    switch (field.Kind) {
    case FieldKind::Period:
    case FieldKind::Decimal: return IsNumericText(text) ? text : DefaultParameter(field.Id);
    case FieldKind::ArrayList:
    case FieldKind::AbsMode:
        return text.find_first_not_of(" \t") == std::string::npos ? DefaultParameter(field.Id) : text;
    case FieldKind::FreeText: return text;
    }
    return text;
}

std::vector<FieldValue> SavePreferenceValues(const std::vector<FieldValue>& values, IndicatorParameterStore& store)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<FieldValue> shown;
    for (const auto& value : values) {
        if (DefaultParameter(value.Field.Id).empty())
            continue;
        std::string text = CheckedFieldText(value.Field, value.Text);
        std::size_t first = 0, last = text.size();
        while (first < last && isBlank(text[first]))
            ++first;
        while (last > first && isBlank(text[last - 1]))
            --last;
        store.WriteParameter(value.Field.Id, text.substr(first, last - first));
        shown.push_back({value.Field, std::move(text)});
    }
    return shown;
}

} // namespace ticksieve
