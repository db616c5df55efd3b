#include "util/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace kelvoria::gateway::log {
namespace {
std::mutex g_mutex;

void write(FILE* f, std::string_view level, std::string_view line) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(g_mutex);
  if (level.empty()) {
    std::fprintf(f, "%.*s\n", static_cast<int>(line.size()), line.data());
  } else {
    std::fprintf(f, "%s %.*s %.*s\n", stamp, static_cast<int>(level.size()), level.data(),
                 static_cast<int>(line.size()), line.data());
  }
  std::fflush(f);
}
}  // namespace

void info(std::string_view line) { write(stderr, "info", line); }
void warn(std::string_view line) { write(stderr, "warn", line); }
void error(std::string_view line) { write(stderr, "error", line); }
void out(std::string_view line) { write(stdout, "", line); }

}  // namespace kelvoria::gateway::log
