/*
 * Runs the configuration builder on its own thread and brings back its result or the reason it
 * failed. The caller's stack holds the Job both threads use, and joining before the return keeps
 * it valid and makes the worker's writes visible. The exiting variants turn a failure into one
 * stderr line and a fixed status.
 */
#include "kelvoria/host/config_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace kelvoria::host {

namespace {

constexpr int kPanicStatus = 101;

struct Job {
  const std::function<AppConfig()>* build;
  ConfigOutcome outcome;
};

// No exception may leave a thread's start function, since that would end the process through
// std::terminate. Each one becomes a failure with its text instead.
void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  try {
    job->outcome.config = (*job->build)();
  } catch (const std::exception& e) {
    job->outcome.failure = ConfigOutcome::Failure::panicked;
    job->outcome.detail = e.what();
  } catch (...) {
    job->outcome.failure = ConfigOutcome::Failure::panicked;
    job->outcome.detail = "unknown exception";
  }
  return nullptr;
}

// Keeps the report on one line whatever the exception text holds.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

[[noreturn]] void die(const std::string& line) {
  std::fprintf(stderr, "%s\n", one_line(line).c_str());
  std::fflush(stderr);
  // Skips exit handlers and static destructors, and need not flush streams, hence the explicit
  // flush above.
  std::_Exit(kPanicStatus);
}

}  // namespace

ConfigOutcome build_config_on_thread(const std::function<AppConfig()>& build, std::size_t stack_size) {
  Job job{&build, {}};
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    return {std::nullopt, ConfigOutcome::Failure::thread_create, std::strerror(rc)};
  }
  // A refused stack size skips thread creation but still passes through the attribute clean-up.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return {std::nullopt, ConfigOutcome::Failure::thread_create, std::strerror(rc)};
  pthread_join(thread, nullptr);
  return std::move(job.outcome);
}

AppConfig build_config_or_exit(const std::function<AppConfig()>& build, std::size_t stack_size) {
  auto outcome = build_config_on_thread(build, stack_size);
  switch (outcome.failure) {
    // Here config is set, because run_job() either stores it or records a failure.
    case ConfigOutcome::Failure::none: return std::move(*outcome.config);
    case ConfigOutcome::Failure::thread_create: die("unable to create thread with 8MiB stack: " + outcome.detail);
    case ConfigOutcome::Failure::panicked:
      die("building the generated context panicked during creation: " + outcome.detail);
  }
  std::abort();
}

void exit_run_failed(const std::string& detail) { die("error while running the kelvoria application: " + detail); }

}  // namespace kelvoria::host
