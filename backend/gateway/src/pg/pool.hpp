#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pg/connection.hpp"

namespace kelvoria::gateway::pg {

// A few long-lived connections shared by the request workers.
class Pool {
 public:
  Pool(std::string conninfo, size_t size);

  class Lease {
   public:
    Lease(Pool* pool, std::unique_ptr<Connection> conn) : pool_(pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
  };

  Result<Lease, PgError> acquire(std::chrono::milliseconds timeout);
  void close();

 private:
  void give_back(std::unique_ptr<Connection> conn);

  std::string conninfo_;
  size_t size_;
  size_t open_ = 0;
  bool closed_ = false;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace kelvoria::gateway::pg
