// kelvoria desktop program (WebKitGTK).

#include "app.hpp"
#include "kelvoria/host/assets.hpp"
#include "kelvoria/host/config_thread.hpp"

int main(int argc, char** argv) {
  const kelvoria::host::AppConfig config =
      kelvoria::host::build_config_or_exit([] { return kelvoria::host::generate_context(kelvoria::host::embedded_assets()); });
  const auto options = kelvoria::host::gtk::parse_run_options(argc, argv);
  auto status = kelvoria::host::gtk::run(config, options, argc, argv);
  if (!status) kelvoria::host::exit_run_failed(status.error().message);
  return *status;
}
