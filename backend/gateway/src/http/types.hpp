#pragma once
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvoria::gateway::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;
  std::string path;   // raw path, without the query
  std::string query;  // raw query string, without '?'
  Headers headers;    // names in lower case; repeated fields joined with ", "
  std::string body;
  // Streamed requests (see ServerLimits::streamed_prefix) leave `body` empty
  // and read it here, a piece at a time: bytes read, 0 at its end, -1 when the
  // connection failed or the body is malformed.
  std::function<long(char* buf, size_t size)> read_body;

  const std::string* header(std::string_view lower_name) const {
    for (const auto& [k, v] : headers)
      if (k == lower_name) return &v;
    return nullptr;
  }
};

// A stretch of an open file sent as a response body, piece by piece.
struct FileBody {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  explicit FileBody(int f, std::uint64_t off, std::uint64_t len) : fd(f), offset(off), length(len) {}
  ~FileBody() {
    if (fd >= 0) ::close(fd);
  }
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  std::shared_ptr<FileBody> file;  // instead of `body`, on streamed requests only

  void set(std::string name, std::string value) {
    for (auto& [k, v] : headers) {
      if (k == name) {
        v = std::move(value);
        return;
      }
    }
    headers.emplace_back(std::move(name), std::move(value));
  }
  const std::string* header(std::string_view name) const {
    for (const auto& [k, v] : headers)
      if (k == name) return &v;
    return nullptr;
  }

  static Response json(int status, const nlohmann::json& body) {
    Response r;
    r.status = status;
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    r.set("Content-Type", "application/json; charset=utf-8");
    return r;
  }
  static Response raw_json(int status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.set("Content-Type", "application/json; charset=utf-8");
    return r;
  }
};

}  // namespace kelvoria::gateway::http
