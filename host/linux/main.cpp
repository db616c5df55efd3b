// kelvoria desktop program (WebKitGTK).

#include "app.hpp"
#include "kelvoria/host/assets.hpp"
#include "kelvoria/host/config_thread.hpp"

int main(int argc, char** argv) {
  using namespace kelvoria::host;
  const AppConfig config = build_config_or_exit([] { return generate_context(embedded_assets()); });
  const auto options = gtk::parse_run_options(argc, argv);
  auto status = gtk::run(config, options, argc, argv);
  // A failed run exits here with code 101, so the dereference below is reached only when status
  // holds a value.
  if (!status) exit_run_failed(status.error().message);
  return *status;
}
