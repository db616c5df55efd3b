#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kelvoria/result.hpp"
#include "pg/pool.hpp"
#include "storage/service.hpp"

namespace kelvoria::gateway::storage {

// Background upkeep of the stored contents, on a thread of its own:
// - empties app.storage_purge, the queue that deleting a file item for good
//   fills, removing each queued object unless a file item or a live variant
//   still points at its path;
// - settles the contents whose recording was cut off by a database outage;
// - once, at start, removes contents no object row names (left by a gateway
//   that stopped between storing a content and recording it).
//
// Locally the gateway owns both the rows and the contents, so it deletes
// the rows itself. A hosted project empties the same queue with a scheduled
// job outside the database (an Edge Function with the service key) that
// deletes through the Storage API, as hosted storage refuses direct deletes
// from storage.objects.
class Janitor {
 public:
  Janitor(Service& service, pg::Pool& pool, std::chrono::milliseconds every = std::chrono::seconds(5));
  ~Janitor();
  Janitor(const Janitor&) = delete;
  Janitor& operator=(const Janitor&) = delete;
  void start();
  void stop();

  // One batch of the purge queue; the number of queue rows taken. Rows that
  // another run holds are skipped, so runs may overlap.
  static Result<int, std::string> purge_batch(Service& service, pg::Pool& pool, int batch);

 private:
  void loop();
  void settle_doubts();
  void sweep_unrecorded();

  Service& service_;
  pg::Pool& pool_;
  std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kelvoria::gateway::storage
