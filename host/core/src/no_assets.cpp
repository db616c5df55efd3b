// The asset table of builds made without the client's files.
#include "kelvoria/host/assets.hpp"

namespace kelvoria::host {

const AssetTable& embedded_assets() {
  static const AssetTable table;
  return table;
}

}  // namespace kelvoria::host
