#include "storage/janitor.hpp"

#include <nlohmann/json.hpp>

#include "util/log.hpp"

namespace kelvoria::gateway::storage {

using nlohmann::json;

namespace {
constexpr int kBatch = 200;

// Queue rows are locked as they are taken and skipped when locked, so two
// runs at once never take the same row. A path that a file item or a live
// variant still names keeps its object; the row goes either way. Contents
// are removed only after the rows are gone (a content without a row is
// harmless and swept; a row without its content is not).
const char* kPurge =
    "with q as (select bucket, path from app.storage_purge order by queued_at limit $1 for update skip locked), "
    "kept as (select q.bucket, q.path from q where q.bucket = 'files' and ("
    "exists (select 1 from public.file_details d where d.storage_path = q.path) or "
    "exists (select 1 from public.file_variants v where v.storage_path = q.path and v.purged_at is null))), "
    "gone as (delete from storage.objects o using q where o.bucket_id = q.bucket and o.name = q.path "
    "and not exists (select 1 from kept where kept.bucket = q.bucket and kept.path = q.path) "
    "returning o.version), "
    "done as (delete from app.storage_purge p using q where p.bucket = q.bucket and p.path = q.path returning 1) "
    "select (select coalesce(json_agg(version), '[]') from gone)::text, (select count(*) from done)";

const char* kUnrecorded =
    "select v from json_array_elements_text($1::json) v "
    "where not exists (select 1 from storage.objects o where o.version = v)";
}  // namespace

Janitor::Janitor(Service& service, pg::Pool& pool, std::chrono::milliseconds every)
    : service_(service), pool_(pool), every_(every) {}

Janitor::~Janitor() { stop(); }

void Janitor::start() {
  thread_ = std::thread([this] { loop(); });
}

void Janitor::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

Result<int, std::string> Janitor::purge_batch(Service& service, pg::Pool& pool, int batch) {
  std::vector<std::string> versions;
  int taken = 0;
  {
    auto lease = pool.acquire(std::chrono::seconds(10));
    if (!lease) return fail(lease.error().message);
    auto r = (*lease)->exec_params(kPurge, {std::to_string(batch)});
    if (!r) return fail(r.error().message);
    for (const auto& v : json::parse(r->get(0, 0)))
      if (v.is_string()) versions.push_back(v.get<std::string>());
    taken = std::stoi(std::string(r->get(0, 1)));
  }
  for (const auto& v : versions) service.store.remove(v);
  return taken;
}

void Janitor::settle_doubts() {
  auto doubts = service_.take_doubts();
  if (doubts.empty()) return;
  auto lease = pool_.acquire(std::chrono::seconds(10));
  auto r = lease ? (*lease)->exec_params(kUnrecorded, {json(doubts).dump()})
                 : Result<pg::PgResult, pg::PgError>(fail(lease.error()));
  if (!r) {
    for (auto& v : doubts) service_.doubt(std::move(v));
    return;
  }
  for (int i = 0; i < r->rows(); ++i) service_.store.remove(std::string(r->get(i, 0)));
}

void Janitor::sweep_unrecorded() {
  // Old enough that no upload can still be on its way to recording it.
  auto versions = service_.store.versions_older_than(std::chrono::minutes(10));
  int removed = 0;
  for (size_t at = 0; at < versions.size(); at += 1000) {
    json chunk = json::array();
    for (size_t i = at; i < std::min(versions.size(), at + 1000); ++i) chunk.push_back(versions[i]);
    auto lease = pool_.acquire(std::chrono::seconds(10));
    if (!lease) return;
    auto r = (*lease)->exec_params(kUnrecorded, {chunk.dump()});
    if (!r) return;
    for (int i = 0; i < r->rows(); ++i, ++removed) service_.store.remove(std::string(r->get(i, 0)));
  }
  if (removed > 0) log::info("storage: removed " + std::to_string(removed) + " content(s) no object names");
}

void Janitor::loop() {
  bool swept = false;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (cv_.wait_for(lock, every_, [&] { return stopping_; })) return;
    }
    if (!pool_.available()) continue;
    settle_doubts();
    if (!swept) {
      sweep_unrecorded();
      swept = true;
    }
    for (;;) {
      auto taken = purge_batch(service_, pool_, kBatch);
      if (!taken) {
        log::warn("storage: emptying the purge queue failed: " + taken.error());
        break;
      }
      if (*taken < kBatch) break;
    }
  }
}

}  // namespace kelvoria::gateway::storage
