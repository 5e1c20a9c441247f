#pragma once

#include "engine/QuotesDatabase.h"

#include <cstdint>
#include <filesystem>

namespace ticksieve::engine {

struct DemoOptions
{
    int Symbols = 300;
    int Bars = 2520; // about ten years of trading days
    std::uint64_t Seed = 20240601;
    Date LastDate = 20241231;
};

// The label a demo database carries (QuotesDatabase::Label()).
inline constexpr const char* DemoLabel = "Synthetic demo data (generated, not real quotes)";

// Fills an empty database with deterministic synthetic daily quotes: the same options give the same data on
// every machine. Markets, groups, sectors, industries and watchlists carry names. One transaction.
void FillDemoDatabase(QuotesDatabase& db, const DemoOptions& options = {});

// Creates the demo database in a folder unless a quotes database is already there; returns true when created.
bool CreateDemoDatabase(const std::filesystem::path& folder, const DemoOptions& options = {});

// The synthetic series of one demo symbol (also used by benchmarks that need many symbols in memory).
QuoteSeries SyntheticSeries(std::uint64_t seed, int bars, Date lastDate);

} // namespace ticksieve::engine
