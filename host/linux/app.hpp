#pragma once
// The WebKitGTK desktop program: one window holding one web view.

#include <string>

#include "kelvoria/host/config.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::host::gtk {

struct RunOptions {
  bool automation = false;         // let WebKitWebDriver drive the window
  bool bench_first_paint = false;  // print first-paint time and memory, then quit
};

RunOptions parse_run_options(int argc, char** argv);

// Opens the window and runs the event loop until the window closes. Fails when the
// platform cannot start (no display, no web view).
Result<int> run(const AppConfig& config, const RunOptions& options, int& argc, char**& argv);

}  // namespace kelvoria::host::gtk
