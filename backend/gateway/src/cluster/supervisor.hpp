#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "cluster/cluster.hpp"
#include "http/types.hpp"
#include "pg/pool.hpp"

namespace kelvoria::gateway::cluster {

// Watches the postmaster. When it dies the pool is suspended (every route
// answers 503), the cluster is started again (PostgreSQL runs its crash
// recovery) and the pool resumes under a new generation; when it will not
// come back after a bounded number of attempts, `on_fatal` gets the reason.
class Supervisor {
 public:
  struct Settings {
    std::chrono::milliseconds poll{200};
    int attempts = 5;
    std::chrono::milliseconds first_backoff{500};  // doubled after each failure
  };
  Supervisor(Cluster& cluster, pg::Pool& pool, std::function<void(const std::string&)> on_fatal, Settings settings);
  Supervisor(Cluster& cluster, pg::Pool& pool, std::function<void(const std::string&)> on_fatal)
      : Supervisor(cluster, pool, std::move(on_fatal), Settings{}) {}
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  void start();
  void stop();

 private:
  void loop();
  bool wait(std::chrono::milliseconds d);  // false once stopping
  bool recover();

  Cluster& cluster_;
  pg::Pool& pool_;
  std::function<void(const std::string&)> on_fatal_;
  Settings settings_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool poked_ = false;
  std::thread thread_;
};

// What every route answers while the database is away.
http::Response unavailable_response(const pg::Pool& pool);

}  // namespace kelvoria::gateway::cluster
