// The asset table of builds made without the client's files.
#include "kelvoria/assets.hpp"

namespace kelvoria {

const AssetTable& embedded_assets() {
  static const AssetTable table;
  return table;
}

}  // namespace kelvoria
