/*
 * Brings the database up to date from directories of SQL files over one connection. Both entry
 * points list their files through the same sorted helper, stop at the first failure and return how
 * many files ran. Bootstrap runs everything each time, while migrations skip names found in
 * local_meta.schema_migrations, so that table must exist before apply_migrations is called.
 */
#include "cluster/migrate.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "crypto/crypto.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace kelvoria::gateway::cluster {

namespace fs = std::filesystem;

namespace {
std::vector<fs::path> sql_files(const fs::path& dir) {
  std::vector<fs::path> out;
  // With ec, a directory that cannot be opened gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sql") out.push_back(entry.path());
  }
  // Directory order is unspecified, so names are sorted as text: "10.sql" runs before "9.sql", and
  // numbered files need leading zeros.
  std::sort(out.begin(), out.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return out;
}

std::string describe(const fs::path& file, const pg::PgError& e) {
  std::string msg = file.filename().string() + ": " + e.message;
  if (!e.detail.empty()) msg += " (" + e.detail + ")";
  if (!e.hint.empty()) msg += " hint: " + e.hint;
  return msg;
}
}  // namespace

Result<int, std::string> apply_bootstrap(pg::Connection& conn, const fs::path& dir) {
  if (!fs::is_directory(dir)) return fail("bootstrap directory not found: " + dir.string());
  int count = 0;
  for (const auto& file : sql_files(dir)) {
    auto sql = read_file(file);
    if (!sql) return fail("cannot read " + file.string());
    auto r = conn.exec(*sql);
    if (!r) return fail("bootstrap " + describe(file, r.error()));
    ++count;
  }
  return count;
}

Result<int, std::string> apply_migrations(pg::Connection& conn, const fs::path& dir) {
  if (!fs::is_directory(dir)) return fail("migrations directory not found: " + dir.string());
  auto applied = conn.exec("select name, checksum from local_meta.schema_migrations");
  if (!applied) return fail("cannot read local_meta.schema_migrations: " + applied.error().message);
  std::set<std::string> done;
  std::map<std::string, std::string> sums;
  for (int r = 0; r < applied->rows(); ++r) {
    done.insert(std::string(applied->get(r, 0)));
    sums[std::string(applied->get(r, 0))] = std::string(applied->get(r, 1));
  }
  int count = 0;
  for (const auto& file : sql_files(dir)) {
    std::string name = file.filename().string();
    auto sql = read_file(file);
    if (!sql) return fail("cannot read " + file.string());
    std::string sum = crypto::sha256_hex(*sql);
    // The name alone decides whether a file runs; the checksum only serves to notice later edits.
    if (done.count(name)) {
      if (sums[name] != sum)
        log::warn("migration " + name + " changed after it was applied; the change is not applied");
      continue;
    }
    auto begin = conn.exec("begin");
    if (!begin) return fail("migration " + describe(file, begin.error()));
    auto r = conn.exec(*sql);
    if (r)
      r = conn.exec_params(
          "insert into local_meta.schema_migrations (name, checksum, applied_at) values ($1, $2, now())", {name, sum});
    if (r) r = conn.exec("commit");
    // Each step ran only if the one before succeeded, so r holds the first error. Files committed
    // earlier in the loop stay applied, and the next call resumes at the failed one.
    if (!r) {
      conn.exec("rollback");
      return fail("migration " + describe(file, r.error()));
    }
    log::info("applied migration " + name);
    ++count;
  }
  return count;
}

}  // namespace kelvoria::gateway::cluster
