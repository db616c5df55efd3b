#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pg/connection.hpp"

namespace kelvoria::gateway::pg {

// A few long-lived connections shared by the request workers.
//
// The pool also says whether the database is there at all: while the
// cluster is down and being restarted it is suspended (every acquire fails at
// once with 57P03, and the gateway answers 503), and each resume starts a new
// generation. Anything holding its own connection (the realtime change
// source, for one) can compare generation() with the one it connected under
// to learn that the cluster came back and its connection is gone.
class Pool {
 public:
  Pool(std::string conninfo, size_t size);

  class Lease {
   public:
    Lease(Pool* pool, std::unique_ptr<Connection> conn, std::uint64_t generation)
        : pool_(pool), conn_(std::move(conn)), generation_(generation) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
    std::uint64_t generation_;
  };

  Result<Lease, PgError> acquire(std::chrono::milliseconds timeout);
  void close();

  // Connections of the old cluster are dropped as they come back.
  void suspend(std::string reason);
  void resume();
  bool available() const { return available_.load(); }
  std::uint64_t generation() const { return generation_.load(); }
  std::string unavailable_reason() const;

  // Who can tell whether the database process still runs (the cluster's
  // supervisor). confirm_alive() asks it after a failed request, so that the
  // failure is reported as the outage it is, not as a database error; true
  // when no one is asking or the database runs.
  void set_liveness_probe(std::function<bool()> probe);
  bool confirm_alive();

 private:
  void give_back(std::unique_ptr<Connection> conn, std::uint64_t generation);

  std::string conninfo_;
  size_t size_;
  size_t open_ = 0;
  bool closed_ = false;
  std::atomic<bool> available_{true};
  std::atomic<std::uint64_t> generation_{1};
  std::string reason_;
  std::function<bool()> probe_;
  std::vector<std::unique_ptr<Connection>> idle_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace kelvoria::gateway::pg
