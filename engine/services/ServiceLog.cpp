/*
 * Writes messages to stderr behind a severity tag, passed through %s so that percent signs in them
 * stay literal.
 */
#include "engine/services/ServiceLog.h"

#include <cstdio>

namespace services_detail {
void LogInfo(const std::string& text) { std::fprintf(stderr, "[info] %s\n", text.c_str()); }
void LogWarning(const std::string& text) { std::fprintf(stderr, "[warning] %s\n", text.c_str()); }
void LogError(const std::string& text) { std::fprintf(stderr, "[error] %s\n", text.c_str()); }
}  // namespace services_detail
