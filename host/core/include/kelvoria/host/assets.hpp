#pragma once
// The client's files, Brotli-compressed and looked up by exact path.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvoria/result.hpp"

namespace kelvoria::host {

// One row of a generated table: the file's bytes are blob[offset, offset + stored_size).
struct AssetRecord {
  const char* path;
  std::size_t offset;
  std::size_t stored_size;
  std::size_t plain_size;
};

struct Asset {
  std::string_view path;  // starts with "/"
  std::span<const std::uint8_t> compressed;
  std::size_t plain_size;

  // The file's bytes; fails when the stored stream is corrupt or not the recorded size.
  [[nodiscard]] Result<std::string> decompress() const;
};

// Plain bytes of a file, for building a table in memory.
struct PlainFile {
  std::string path;
  std::string bytes;
};

class AssetTable {
 public:
  AssetTable() = default;

  // A table over bytes that live as long as the program (the generated blob).
  static AssetTable from_static(std::span<const std::uint8_t> blob, std::span<const AssetRecord> records);
  // A table that owns compressed copies of the given files.
  static AssetTable from_files(const std::vector<PlainFile>& files, int quality = 5);

  [[nodiscard]] std::optional<Asset> find(std::string_view path) const;
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] const std::vector<Asset>& entries() const noexcept { return entries_; }

 private:
  void sort_entries();

  std::vector<Asset> entries_;                             // sorted by path
  std::shared_ptr<const std::vector<std::string>> owned_;  // backing bytes for from_files
};

// The table compiled into this executable (empty in builds without assets).
const AssetTable& embedded_assets();

}  // namespace kelvoria::host
