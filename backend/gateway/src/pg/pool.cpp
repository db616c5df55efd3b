/*
 * Lends database connections to callers and takes them back, with at most size_ of them at a time.
 * acquire() hands out an idle connection or opens one, wrapped in a Lease whose destructor passes
 * it to give_back(), which keeps or closes it. open_ counts idle, leased and still opening
 * connections, so every path that loses one must lower it under the mutex. suspend() and resume()
 * bracket an outage.
 */
#include "pg/pool.hpp"

namespace kelvoria::gateway::pg {

namespace {
PgError unavailable(const std::string& reason) {
  return PgError{"57P03", reason.empty() ? "the database is not available" : reason, "", "", ""};
}
}  // namespace

Pool::Pool(std::string conninfo, size_t size) : conninfo_(std::move(conninfo)), size_(size) {}

Pool::Lease::~Lease() {
  // A moved-from lease has a null conn_ and gives nothing back.
  if (conn_ && pool_) pool_->give_back(std::move(conn_), generation_);
}

Result<Pool::Lease, PgError> Pool::acquire(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Closing and suspending also end the wait, so callers fail at once instead of sitting out the
  // timeout.
  if (!cv_.wait_for(lock, timeout, [&] { return closed_ || !available_.load() || !idle_.empty() || open_ < size_; }))
    return fail(PgError{"53300", "no database connection free in time", "", "", ""});
  if (closed_) return fail(PgError{"57P01", "the server is shutting down", "", "", ""});
  if (!available_.load()) return fail(unavailable(reason_));
  // Read before connecting: if the pool is suspended and resumed meanwhile, the lease still
  // carries the old number, say 1 against 2, and give_back() closes its connection.
  std::uint64_t gen = generation_.load();
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    // A reset can block on the network, so it runs unlocked; the connection stays counted in open_
    // meanwhile.
    lock.unlock();
    if (!conn->healthy() && !conn->reset()) {
      lock.lock();
      --open_;
      cv_.notify_one();
      return fail(PgError{"08006", "database connection lost", "", "", ""});
    }
    return Lease(this, std::move(conn), gen);
  }
  // The slot is claimed before unlocking, or other threads could open past size_ while this one
  // connects. A failure returns it and wakes a waiter.
  ++open_;
  lock.unlock();
  auto conn = Connection::open(conninfo_);
  if (!conn) {
    lock.lock();
    --open_;
    cv_.notify_one();
    return fail(conn.error());
  }
  return Lease(this, std::move(*conn), gen);
}

void Pool::give_back(std::unique_ptr<Connection> conn, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  // A connection to a cluster that has since died would fail its next
  // request; one that failed already would need a reset anyway.
  if (closed_ || generation != generation_.load() || !available_.load() || !conn->healthy()) {
    --open_;
    cv_.notify_one();
    return;  // conn closes here
  }
  idle_.push_back(std::move(conn));
  cv_.notify_one();
}

void Pool::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  // Leased connections stay counted until they come back: with 5 open and 2 idle, open_ becomes 3.
  open_ -= idle_.size();
  idle_.clear();
  cv_.notify_all();
}

void Pool::suspend(std::string reason) {
  std::lock_guard lock(mutex_);
  reason_ = std::move(reason);
  available_ = false;
  open_ -= idle_.size();
  idle_.clear();
  cv_.notify_all();
}

void Pool::resume() {
  std::lock_guard lock(mutex_);
  // Idle connections were dropped on suspend; leased ones are of the old
  // generation and go when they come back.
  ++generation_;
  available_ = true;
  reason_.clear();
  cv_.notify_all();
}

std::string Pool::unavailable_reason() const {
  std::lock_guard lock(mutex_);
  return reason_.empty() ? "the database is not available" : reason_;
}

void Pool::set_liveness_probe(std::function<bool()> probe) {
  std::lock_guard lock(mutex_);
  probe_ = std::move(probe);
}

bool Pool::confirm_alive() {
  if (!available_.load()) return false;
  std::function<bool()> probe;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the call runs without the lock; a slow probe, or one that calls suspend(),
    // would otherwise block the pool.
    probe = probe_;
  }
  return !probe || probe();
}

}  // namespace kelvoria::gateway::pg
