#include "kelvoria/host/config.hpp"

#include "kelvoria/host/assets.hpp"

namespace kelvoria::host {

AppConfig generate_context(const AssetTable& assets) {
  AppConfig c;
  c.product_name = "kelvoria";
  c.version = "0.1.0";
  c.identifier = "com.kelvoria.mac";
  c.window.label = "main";
  c.window.title = "kelvoria";
  c.window.width = 1200;
  c.window.height = 800;
  c.window.min_width = 720;
  c.window.min_height = 500;
  c.window.centred = true;
  c.window.resizable = true;
  c.window.background = Rgba{26, 33, 43, 255};
  c.scheme = "kelvoria";
  c.host = "app";
  c.start_page = "index.html";
  // Only the address is kept, so the table must outlive every copy of this configuration.
  c.assets = &assets;
  return c;
}

}  // namespace kelvoria::host
