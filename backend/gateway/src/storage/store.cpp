#include "storage/store.hpp"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crypto/crypto.hpp"

namespace kelvoria::gateway::storage {

namespace fs = std::filesystem;

Result<bool, std::string> ContentStore::prepare() {
  std::error_code ec;
  for (const char* sub : {"objects", "tmp", "uploads"}) {
    fs::create_directories(root_ / sub, ec);
    if (ec) return fail("cannot create " + (root_ / sub).string() + ": " + ec.message());
  }
  for (const auto& e : fs::directory_iterator(root_ / "tmp", ec)) fs::remove(e.path(), ec);
  // Resumable uploads survive a restart, but not a day without progress.
  auto stale = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& e : fs::directory_iterator(root_ / "uploads", ec))
    if (e.last_write_time(ec) < stale) fs::remove(e.path(), ec);
  return true;
}

ContentStore::Writer::Writer(int fd, fs::path tmp) : fd_(fd), tmp_(std::move(tmp)) {}

ContentStore::Writer::Writer(Writer&& o) noexcept : fd_(o.fd_), tmp_(std::move(o.tmp_)), size_(o.size_) {
  o.fd_ = -1;
  o.tmp_.clear();
}

ContentStore::Writer::~Writer() {
  if (fd_ >= 0) ::close(fd_);
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

bool ContentStore::Writer::write(const char* data, size_t n) {
  size_ += n;
  while (n > 0) {
    ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

Result<bool, std::string> ContentStore::Writer::commit(const ContentStore& store, const std::string& version) {
  if (::fsync(fd_) != 0) return fail(std::string("cannot sync the stored content"));
  ::close(fd_);
  fd_ = -1;
  if (::rename(tmp_.c_str(), store.path_of(version).c_str()) != 0)
    return fail(std::string("cannot move the stored content into place"));
  tmp_.clear();
  return true;
}

Result<ContentStore::Writer, std::string> ContentStore::begin() const {
  fs::path tmp = root_ / "tmp" / (crypto::hex(crypto::random_bytes(12)) + ".part");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create " + tmp.string());
  return Writer(fd, tmp);
}

std::shared_ptr<http::FileBody> ContentStore::open(const std::string& version, std::uint64_t* size) const {
  if (!valid_version(version)) return nullptr;
  int fd = ::open(path_of(version).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return std::make_shared<http::FileBody>(fd, 0, *size);
}

void ContentStore::remove(const std::string& version) const {
  if (valid_version(version)) ::unlink(path_of(version).c_str());
}

bool ContentStore::link(const std::string& from, const std::string& to) const {
  if (!valid_version(from) || !valid_version(to)) return false;
  return ::link(path_of(from).c_str(), path_of(to).c_str()) == 0;
}

bool ContentStore::adopt(const fs::path& part, const std::string& version) const {
  if (!valid_version(version)) return false;
  int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced && ::rename(part.c_str(), path_of(version).c_str()) == 0;
}

std::vector<std::string> ContentStore::versions_older_than(std::chrono::seconds age) const {
  std::vector<std::string> out;
  std::error_code ec;
  auto before = fs::file_time_type::clock::now() - age;
  for (const auto& e : fs::directory_iterator(root_ / "objects", ec)) {
    std::string name = e.path().filename().string();
    if (valid_version(name) && e.last_write_time(ec) < before && !ec) out.push_back(std::move(name));
  }
  return out;
}

std::string ContentStore::new_version() { return crypto::hex(crypto::random_bytes(16)); }

bool ContentStore::valid_version(std::string_view v) {
  if (v.empty() || v.size() > 64) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
  return true;
}

fs::path ContentStore::path_of(const std::string& version) const { return root_ / "objects" / version; }

}  // namespace kelvoria::gateway::storage
