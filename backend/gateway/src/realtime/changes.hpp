#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "realtime/hub.hpp"

namespace kelvoria::gateway::realtime {

// The database side of postgres_changes, on a thread of its own with its own
// connection: it listens for the change triggers' wake-ups, takes the queued
// changes in order, asks the database in one call per change which of the
// listening channels may read the row (under each reader's role and claims)
// and whose filters match, and hands the result to the hub. When the
// connection drops (the database restarts) it reconnects with back-off and
// carries on with the changes queued meanwhile.
class ChangeSource {
 public:
  ChangeSource(std::string conninfo, Hub& hub);
  ~ChangeSource();
  ChangeSource(const ChangeSource&) = delete;
  ChangeSource& operator=(const ChangeSource&) = delete;

  void start();
  void stop();

 private:
  void run();
  bool sleep_for(std::chrono::milliseconds d);  // false once stopping

  std::string conninfo_;
  Hub& hub_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace kelvoria::gateway::realtime
