#pragma once

#include <string>

// Log lines of the services module (stderr, one line each). Any thread.
namespace services_detail {
void LogInfo(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);
}  // namespace services_detail
