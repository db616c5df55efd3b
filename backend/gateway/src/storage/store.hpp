#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/types.hpp"
#include "kelvoria/result.hpp"

namespace kelvoria::gateway::storage {

// Object contents on disk, one file per stored version under objects/, named
// by the version id the gateway made; object keys never name files. A content
// is written under tmp/ and renamed into place once complete and synced, so a
// half-written content is never served.
class ContentStore {
 public:
  explicit ContentStore(std::filesystem::path root) : root_(std::move(root)) {}
  // Creates the directories and drops leftovers of interrupted uploads.
  Result<bool, std::string> prepare();

  class Writer {
   public:
    Writer(int fd, std::filesystem::path tmp);
    Writer(Writer&& o) noexcept;
    Writer& operator=(Writer&&) = delete;
    ~Writer();
    bool write(const char* data, size_t n);
    std::uint64_t size() const { return size_; }
    // Syncs it and renames it to the version's place.
    Result<bool, std::string> commit(const ContentStore& store, const std::string& version);

   private:
    int fd_;
    std::filesystem::path tmp_;
    std::uint64_t size_ = 0;
  };

  Result<Writer, std::string> begin() const;
  // Opens the version's content; null when there is none.
  std::shared_ptr<http::FileBody> open(const std::string& version, std::uint64_t* size) const;
  void remove(const std::string& version) const;
  // A second name for the same (never rewritten) content.
  bool link(const std::string& from, const std::string& to) const;
  // Syncs a finished resumable upload and moves it into the version's place.
  bool adopt(const std::filesystem::path& part, const std::string& version) const;
  std::filesystem::path uploads_dir() const { return root_ / "uploads"; }
  // Versions of contents last written before `age` ago.
  std::vector<std::string> versions_older_than(std::chrono::seconds age) const;
  static std::string new_version();
  static bool valid_version(std::string_view v);

 private:
  std::filesystem::path path_of(const std::string& version) const;
  std::filesystem::path root_;
};

}  // namespace kelvoria::gateway::storage
