#pragma once
// Names under which the stand-in host publishes its automation object on the session bus.
// Shared by the host and TickSieve's client.

namespace ticksieve::brokerbus {

inline constexpr const char* kService = "Broker.Application";
inline constexpr const char* kApplicationPath = "/Application";
inline constexpr const char* kApplicationInterface = "Broker.Application";
inline constexpr const char* kAnalysisPath = "/Analysis";
inline constexpr const char* kAnalysisInterface = "Broker.Analysis";

} // namespace ticksieve::brokerbus
