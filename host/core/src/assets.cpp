/*
 * Builds lookup tables of Brotli-compressed assets and unpacks single entries on request. A table
 * comes either from records pointing into one blob or from plain files compressed at run time.
 * Both ways end in sort_entries(), which the binary search in find() depends on. Entries view
 * their compressed bytes rather than own them, so the memory behind them must outlive their use.
 */
#include "kelvoria/host/assets.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <stdexcept>

namespace kelvoria::host {

Result<std::string> Asset::decompress() const {
  std::string out(plain_size, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written. A stream
  // longer than plain_size thus fails in the decoder, and a shorter one is caught by the size
  // check.
  std::size_t decoded = out.size();
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  const auto status = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded, dst);
  if (status != BROTLI_DECODER_RESULT_SUCCESS) {
    return fail(Error{"cannot decompress asset " + std::string(path)});
  }
  if (decoded != plain_size) {
    return fail(Error{"asset " + std::string(path) + " has the wrong size"});
  }
  return out;
}

AssetTable AssetTable::from_static(std::span<const std::uint8_t> blob, std::span<const AssetRecord> records) {
  AssetTable table;
  table.entries_.reserve(records.size());
  for (const auto& r : records) {
    // Subtracting after the first test avoids the wraparound that offset + stored_size could have.
    // With a 100-byte blob, offset 90 and size 20 throw because 20 > 10.
    if (r.offset > blob.size() || r.stored_size > blob.size() - r.offset) {
      throw std::out_of_range(std::string("asset record outside the blob: ") + r.path);
    }
    table.entries_.push_back(Asset{r.path, blob.subspan(r.offset, r.stored_size), r.plain_size});
  }
  table.sort_entries();
  return table;
}

AssetTable AssetTable::from_files(const std::vector<PlainFile>& files, int quality) {
  auto storage = std::make_shared<std::vector<std::string>>();
  // Each file takes two slots: its path at 2 * i, its compressed bytes at 2 * i + 1.
  storage->reserve(files.size() * 2);
  for (const auto& f : files) {
    std::string compressed(BrotliEncoderMaxCompressedSize(f.bytes.size()), '\0');
    std::size_t size = compressed.size();
    const auto ok = BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, f.bytes.size(),
                                          reinterpret_cast<const std::uint8_t*>(f.bytes.data()), &size,
                                          reinterpret_cast<std::uint8_t*>(compressed.data()));
    if (!ok) throw std::runtime_error("cannot compress " + f.path);
    compressed.resize(size);
    storage->push_back(f.path);
    storage->push_back(std::move(compressed));
  }
  // Views are taken only after the vector stops growing.
  AssetTable table;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = (*storage)[2 * i];
    const std::string& bytes = (*storage)[2 * i + 1];
    table.entries_.push_back(
        Asset{path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, files[i].bytes.size()});
  }
  // The table shares ownership of the strings its entries point into.
  table.owned_ = std::move(storage);
  table.sort_entries();
  return table;
}

void AssetTable::sort_entries() {
  std::sort(entries_.begin(), entries_.end(), [](const Asset& a, const Asset& b) { return a.path < b.path; });
  // Duplicate paths would make lookup ambiguous.
  const auto dup = std::adjacent_find(entries_.begin(), entries_.end(),
                                      [](const Asset& a, const Asset& b) { return a.path == b.path; });
  if (dup != entries_.end()) throw std::invalid_argument("duplicate asset path " + std::string(dup->path));
}

std::optional<Asset> AssetTable::find(std::string_view path) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                                   [](const Asset& a, std::string_view p) { return a.path < p; });
  if (it == entries_.end() || it->path != path) return std::nullopt;
  return *it;
}

}  // namespace kelvoria::host
