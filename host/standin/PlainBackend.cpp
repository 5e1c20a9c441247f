// The host without a formula engine: it keeps the formula and the settings but evaluates nothing.
#include "QuotesBackend.h"

namespace ticksieve::standin {
namespace {

class PlainBackend : public QuotesBackend
{
public:
    QString Open(const std::filesystem::path& folder, bool) override
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        return error ? QString::fromStdString(error.message()) : QString();
    }
    QString Summary() override
    {
        return QStringLiteral("No formula engine in this build: formulas are not evaluated.");
    }
    std::optional<std::vector<std::string>> CategoryNames(int) override { return std::nullopt; }
    QWidget* RunAnalysis(QWidget*, const AnalysisSettings&) override { return nullptr; }
};

} // namespace

std::unique_ptr<QuotesBackend> CreateQuotesBackend()
{
    return std::make_unique<PlainBackend>();
}

} // namespace ticksieve::standin
