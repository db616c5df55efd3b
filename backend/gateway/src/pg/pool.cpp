#include "pg/pool.hpp"

namespace kelvoria::gateway::pg {

Pool::Pool(std::string conninfo, size_t size) : conninfo_(std::move(conninfo)), size_(size) {}

Pool::Lease::~Lease() {
  if (conn_ && pool_) pool_->give_back(std::move(conn_));
}

Result<Pool::Lease, PgError> Pool::acquire(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, timeout, [&] { return closed_ || !idle_.empty() || open_ < size_; }))
    return fail(PgError{"53300", "no database connection free in time", "", "", ""});
  if (closed_) return fail(PgError{"57P01", "the server is shutting down", "", "", ""});
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    lock.unlock();
    if (!conn->healthy() && !conn->reset()) {
      lock.lock();
      --open_;
      cv_.notify_one();
      return fail(PgError{"08006", "database connection lost", "", "", ""});
    }
    return Lease(this, std::move(conn));
  }
  ++open_;
  lock.unlock();
  auto conn = Connection::open(conninfo_);
  if (!conn) {
    lock.lock();
    --open_;
    cv_.notify_one();
    return fail(conn.error());
  }
  return Lease(this, std::move(*conn));
}

void Pool::give_back(std::unique_ptr<Connection> conn) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    --open_;
    return;  // conn closes here
  }
  idle_.push_back(std::move(conn));
  cv_.notify_one();
}

void Pool::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  open_ -= idle_.size();
  idle_.clear();
  cv_.notify_all();
}

}  // namespace kelvoria::gateway::pg
