#include "realtime/changes.hpp"

#include <poll.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "pg/connection.hpp"
#include "util/log.hpp"

namespace kelvoria::gateway::realtime {

using nlohmann::json;

namespace {

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

struct Change {
  long long id = 0;
  std::string rel;  // regclass text, e.g. "messages" or "public.messages"
  std::string schema;
  std::string table;
  std::string op;
  std::optional<std::string> record;
  std::optional<std::string> old_record;
  std::string at;
};

// PostgreSQL's text form of boolean[]: "{t,f,...}".
std::vector<bool> bools(std::string_view text) {
  std::vector<bool> out;
  for (char c : text)
    if (c == 't' || c == 'f') out.push_back(c == 't');
  return out;
}

// Checks one change against the channels listening to it and hands the
// deliveries to the hub. False when the connection failed.
bool dispatch(pg::Connection& conn, Hub& hub, const Change& ch) {
  auto cands = hub.candidates(ch.schema, ch.table, ch.op);
  if (cands.empty()) return true;

  // Readers by (role, claims), filter sets by their conditions: each asked
  // once, however many channels share them.
  std::map<std::pair<std::string, std::string>, size_t> reader_index;
  std::map<std::string, size_t> set_index;
  json readers = json::array();
  json sets = json::array();
  std::vector<size_t> cand_reader(cands.size());
  std::vector<std::vector<size_t>> binding_set(cands.size());
  for (size_t i = 0; i < cands.size(); ++i) {
    const auto& r = *cands[i].reader;
    auto [it, added] = reader_index.emplace(std::make_pair(r.role, r.claims), readers.size());
    if (added) readers.push_back(json{{"role", r.role}, {"claims", r.claims}, {"sub", r.sub}});
    cand_reader[i] = it->second;
    for (const auto& [id, conditions] : cands[i].bindings) {
      json set = conditions_json(*conditions);
      std::string key = dump(set);
      auto [sit, sadded] = set_index.emplace(key, sets.size());
      if (sadded) sets.push_back(std::move(set));
      binding_set[i].push_back(sit->second);
    }
  }

  const std::optional<std::string>& row = ch.op == "DELETE" ? ch.old_record : ch.record;
  auto r = conn.exec_params(
      "select visible::text, matched::text, columns::text, keys::text "
      "from realtime_local.deliverable($1::oid::regclass, $2, $3::jsonb, $4::jsonb, $5::jsonb)",
      {ch.rel, ch.op, row.value_or("null"), dump(readers), dump(sets)});
  if (!r) {
    if (!conn.healthy()) return false;
    log::error("realtime: could not check a change: " + r.error().message);
    return true;
  }
  if (r->rows() != 1) return true;
  auto visible = bools(r->get(0, 0));
  auto matched = bools(r->get(0, 1));
  if (visible.size() != readers.size() || matched.size() != sets.size()) return true;

  // Hosted projects send the whole new row, and for the old one only the
  // primary key unless the table keeps full old rows; a deleted row's
  // readers get its key alone.
  json data{{"schema", ch.schema},
            {"table", ch.table},
            {"commit_timestamp", ch.at},
            {"type", ch.op},
            {"columns", json::parse(r->get(0, 2), nullptr, false)},
            {"errors", nullptr}};
  json keys = r->is_null(0, 3) ? json::object() : json::parse(r->get(0, 3), nullptr, false);
  if (ch.op != "DELETE") data["record"] = json::parse(ch.record.value_or("{}"), nullptr, false);
  if (ch.op != "INSERT") {
    json old_keys = json::object();
    json old = json::parse(ch.old_record.value_or("{}"), nullptr, false);
    if (keys.is_object() && old.is_object())
      for (auto& [k, v] : keys.items()) old_keys[k] = old.contains(k) ? old[k] : json();
    data["old_record"] = std::move(old_keys);
  }

  std::vector<std::pair<Candidate, std::vector<std::int64_t>>> targets;
  for (size_t i = 0; i < cands.size(); ++i) {
    if (!visible[cand_reader[i]]) continue;
    std::vector<std::int64_t> ids;
    for (size_t b = 0; b < cands[i].bindings.size(); ++b)
      if (matched[binding_set[i][b]]) ids.push_back(cands[i].bindings[b].first);
    if (!ids.empty()) targets.emplace_back(std::move(cands[i]), std::move(ids));
  }
  if (!targets.empty()) hub.deliver(std::move(targets), dump(data));
  return true;
}

// Takes the queued changes, oldest first, a batch at a time. False when the
// connection failed.
bool drain(pg::Connection& conn, Hub& hub) {
  for (;;) {
    auto r = conn.exec(
        "with taken as (delete from realtime_local.changes where id in "
        "(select id from realtime_local.changes order by id limit 200) returning *) "
        "select t.id, t.rel::text, n.nspname, c.relname, t.op, t.record::text, t.old_record::text, "
        "to_char(t.at at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') "
        "from taken t join pg_class c on c.oid = t.rel join pg_namespace n on n.oid = c.relnamespace "
        "order by t.id");
    if (!r)
      return conn.healthy() ? (log::error("realtime: could not read changes: " + r.error().message), true) : false;
    for (int i = 0; i < r->rows(); ++i) {
      Change ch{std::stoll(std::string(r->get(i, 0))),
                std::string(r->get(i, 1)),
                std::string(r->get(i, 2)),
                std::string(r->get(i, 3)),
                std::string(r->get(i, 4)),
                r->opt(i, 5),
                r->opt(i, 6),
                std::string(r->get(i, 7))};
      if (!dispatch(conn, hub, ch)) return false;
    }
    if (r->rows() < 200) return true;
  }
}

}  // namespace

ChangeSource::ChangeSource(std::string conninfo, Hub& hub) : conninfo_(std::move(conninfo)), hub_(hub) {}

ChangeSource::~ChangeSource() { stop(); }

void ChangeSource::start() {
  thread_ = std::thread([this] { run(); });
}

void ChangeSource::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ChangeSource::sleep_for(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, d, [this] { return stopping_.load(); });
  return !stopping_;
}

void ChangeSource::run() {
  auto backoff = std::chrono::milliseconds(100);
  bool first = true;
  bool lost = false;
  while (!stopping_) {
    auto opened = pg::Connection::open(conninfo_);
    if (!opened) {
      if (!lost) log::warn("realtime: cannot reach the database; retrying");
      lost = true;
      if (!sleep_for(backoff)) return;
      backoff = std::min(backoff * 2, std::chrono::milliseconds(5000));
      continue;
    }
    auto& conn = **opened;
    // Changes from before this gateway started had no one to go to.
    std::string setup =
        "set application_name = 'kelvoria-realtime'; listen kelvoria_realtime; select realtime_local.sync_triggers()";
    if (first) setup += "; delete from realtime_local.changes";
    if (auto r = conn.exec(setup); !r) {
      log::error("realtime: cannot listen for changes: " + r.error().message);
      if (!sleep_for(backoff)) return;
      backoff = std::min(backoff * 2, std::chrono::milliseconds(5000));
      continue;
    }
    first = false;
    if (lost) log::info("realtime: listening for changes again");
    lost = false;
    backoff = std::chrono::milliseconds(100);

    // Whatever was queued while the connection was down goes out first.
    bool ok = drain(conn, hub_);
    while (ok && !stopping_) {
      // Notifications that came in while a drain's queries ran are already
      // read off the socket: they would never wake the poll below.
      bool woken = false;
      while (PGnotify* note = PQnotifies(conn.raw())) {
        woken = true;
        PQfreemem(note);
      }
      if (woken) {
        ok = drain(conn, hub_);
        continue;
      }
      pollfd p{PQsocket(conn.raw()), POLLIN, 0};
      int n = ::poll(&p, 1, 250);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) {
        // A quiet spell: make sure the server is still there.
        if (!conn.healthy()) break;
        continue;
      }
      if (PQconsumeInput(conn.raw()) != 1) break;
    }
    if (stopping_) return;
    log::warn("realtime: lost the database connection; reconnecting");
    lost = true;
    if (!sleep_for(backoff)) return;
  }
}

}  // namespace kelvoria::gateway::realtime
