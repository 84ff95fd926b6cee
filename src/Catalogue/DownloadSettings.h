#pragma once

// The download services' settings: the https addresses of the catalogue and push-data
// services (empty by default: no update is asked for) and the bounds of their request bodies.

namespace DownloadSettings {

constexpr const char* catalogueEndpoint = "";
constexpr const char* pushDataEndpoint = "";
constexpr int catalogueRequestBytes = 16384;
constexpr int pushDataRequestBytes = 4096;

} // namespace DownloadSettings
