#pragma once
// The application's configuration: fixed at build time, held in memory.

#include <cstdint>
#include <string>

namespace kelvoria::host {

class AssetTable;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0, height = 0;          // inner size, logical pixels
  int min_width = 0, min_height = 0;  // inner size, logical pixels
  bool centred = true;
  bool resizable = true;
  Rgba background;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  // The custom scheme and its fixed host form the page's origin.
  std::string scheme;
  std::string host;
  std::string start_page;  // asset path without the leading "/"
  const AssetTable* assets = nullptr;

  [[nodiscard]] std::string origin() const { return scheme + "://" + host; }
  [[nodiscard]] std::string start_url() const { return origin() + "/" + start_page; }
};

// Builds the configuration around the given asset table.
AppConfig generate_context(const AssetTable& assets);

}  // namespace kelvoria::host
