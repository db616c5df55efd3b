// kelvoria desktop program (WebKitGTK).

#include "app.hpp"
#include "kelvoria/assets.hpp"
#include "kelvoria/config_thread.hpp"

int main(int argc, char** argv) {
  const kelvoria::AppConfig config =
      kelvoria::build_config_or_exit([] { return kelvoria::generate_context(kelvoria::embedded_assets()); });
  const auto options = kelvoria::gtk::parse_run_options(argc, argv);
  auto status = kelvoria::gtk::run(config, options, argc, argv);
  if (!status) kelvoria::exit_run_failed(status.error().message);
  return *status;
}
