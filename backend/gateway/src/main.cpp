#include <cstdio>
#include <exception>

#include "app.hpp"
#include "util/log.hpp"

int main(int argc, char** argv) {
  auto config = kv::parse_config(argc, argv);
  if (!config) {
    std::fputs(config.error().c_str(), stderr);
    std::fputs("\n", stderr);
    return 2;
  }
  try {
    return kv::run(*config);
  } catch (const std::exception& e) {
    kv::log::error(std::string("fatal: ") + e.what());
    return 1;
  }
}
