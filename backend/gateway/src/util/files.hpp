#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoria::gateway {

std::optional<std::string> read_file(const std::filesystem::path& path);
// Writes through a temporary file and a rename, so readers never see half a
// file; mode applies from creation on (0600 for secrets).
bool write_file_atomic(const std::filesystem::path& path, std::string_view content, unsigned mode);

}  // namespace kelvoria::gateway
