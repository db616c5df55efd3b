/*
 * Keeps the database available from one background thread that polls the postmaster and restarts
 * it when it is gone. Request threads reach it through the pool's liveness probe, which sets
 * poked_ to cut the current wait short. poked_ and stopping_ are guarded by mutex_ and signalled
 * through cv_. The cluster and the pool are held by reference and must outlive this object.
 */
#include "cluster/supervisor.hpp"

#include "util/log.hpp"

namespace kelvoria::gateway::cluster {

Supervisor::Supervisor(Cluster& cluster, pg::Pool& pool, std::function<void(const std::string&)> on_fatal,
                       Settings settings)
    : cluster_(cluster), pool_(pool), on_fatal_(std::move(on_fatal)), settings_(settings) {}

Supervisor::~Supervisor() { stop(); }

void Supervisor::start() {
  // A request that fails checks at once, so the outage is not reported as a
  // database error until the next poll notices it.
  pool_.set_liveness_probe([this] {
    if (cluster_.running()) return true;
    std::lock_guard lock(mutex_);
    poked_ = true;
    cv_.notify_all();
    return false;
  });
  thread_ = std::thread([this] { loop(); });
}

void Supervisor::stop() {
  {
    // Setting the flag under the mutex means the thread cannot miss it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
  }
  // The joinable check lets stop() run twice, as when the destructor follows an explicit call, or
  // without start().
  if (thread_.joinable()) thread_.join();
  pool_.set_liveness_probe(nullptr);
}

bool Supervisor::wait(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, d, [&] { return stopping_ || poked_; });
  // A poke is used up here, so it ends one wait only.
  poked_ = false;
  return !stopping_;
}

void Supervisor::loop() {
  while (wait(settings_.poll)) {
    if (cluster_.running()) continue;
    // Watching ends for good when recovery gives up or a stop was requested.
    if (!recover()) return;
  }
}

bool Supervisor::recover() {
  pool_.suspend("The database is restarting after it stopped unexpectedly; try again in a few seconds");
  log::warn("PostgreSQL stopped unexpectedly; restarting it (crash recovery)");
  std::string last;
  auto backoff = settings_.first_backoff;
  for (int attempt = 1; attempt <= settings_.attempts; ++attempt) {
    auto started = cluster_.start();
    // A successful start is not enough, since the postmaster may exit right after; the pool
    // resumes only once it is seen running.
    if (started && cluster_.running()) {
      pool_.resume();
      log::info("PostgreSQL is back (attempt " + std::to_string(attempt) + "); serving again");
      return true;
    }
    last = started ? std::string("it stopped again right after starting") : started.error();
    log::warn("PostgreSQL restart attempt " + std::to_string(attempt) + " failed: " + last);
    // Backends of the dead postmaster may still hold its shared memory for
    // a moment; give them time to go.
    if (attempt < settings_.attempts && !wait(backoff)) return false;
    // With the defaults the pauses are 500, 1000, 2000 and 4000 ms, with none after the fifth
    // attempt.
    backoff *= 2;
  }
  if (on_fatal_)
    on_fatal_("PostgreSQL could not be restarted after " + std::to_string(settings_.attempts) + " attempts: " + last);
  return false;
}

http::Response unavailable_response(const pg::Pool& pool) {
  auto r = http::Response::json(503, {{"code", "database_unavailable"}, {"message", pool.unavailable_reason()}});
  r.set("Retry-After", "2");
  r.set("Cache-Control", "no-store");
  return r;
}

}  // namespace kelvoria::gateway::cluster
