/*
 * Turns the command line into a config and runs the gateway on it; status 2 means a refused
 * config, 1 an escaped exception.
 */
#include <cstdio>
#include <exception>

#include "app.hpp"
#include "util/log.hpp"

int main(int argc, char** argv) {
  auto config = kelvoria::gateway::parse_config(argc, argv);
  if (!config) {
    std::fputs(config.error().c_str(), stderr);
    std::fputs("\n", stderr);
    return 2;
  }
  try {
    return kelvoria::gateway::run(*config);
  } catch (const std::exception& e) {
    kelvoria::gateway::log::error(std::string("fatal: ") + e.what());
    return 1;
  }
}
