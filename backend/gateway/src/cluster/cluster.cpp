#include "cluster/cluster.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/files.hpp"

namespace kelvoria::gateway::cluster {

namespace fs = std::filesystem;

namespace {
const std::string kBin = KELVORIA_PG_BINDIR;

std::string conf_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "''";
    else out.push_back(c);
  }
  return out + "'";
}

// Every directory above the cluster must let the postgres account pass.
std::optional<fs::path> blocked_ancestor(const fs::path& dir, uid_t uid) {
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      bool ok = (st.st_uid == uid) ? (st.st_mode & S_IXUSR) : (st.st_mode & S_IXOTH);
      if (!ok) return p;
    }
    if (p == p.root_path()) break;
  }
  return std::nullopt;
}

// libpq's conninfo values: single-quoted, backslash escapes.
std::string conninfo_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}
}  // namespace

Cluster::Cluster(fs::path data_dir)
    : data_dir_(std::move(data_dir)),
      pg_dir_(data_dir_ / "pg"),
      tool_log_(data_dir_ / "cluster.log"),
      account_(postgres_account_if_root()) {}

Result<bool, std::string> Cluster::ensure_initialized() {
  std::error_code ec;
  fs::create_directories(data_dir_, ec);
  if (ec) return fail("cannot create the data directory " + data_dir_.string() + ": " + ec.message());
  std::string pg = pg_dir_.string();
  if (pg.find(',') != std::string::npos) return fail(std::string("the data directory path must not contain a comma"));
  if ((pg_dir_ / ".s.PGSQL.5432").string().size() >= sizeof(sockaddr_un{}.sun_path))
    return fail("the data directory path is too long for a Unix socket: " + data_dir_.string());

  if (fs::exists(pg_dir_ / "PG_VERSION")) return false;

  if (::geteuid() == 0 && !account_)
    return fail(std::string("running as root needs the 'postgres' account (Debian package postgresql-15)"));
  if (account_) {
    // Our own files stay root-only; the postgres account may only pass
    // through to its cluster directory.
    ::chmod(data_dir_.c_str(), 0711);
    if (auto blocked = blocked_ancestor(data_dir_, account_->uid))
      return fail("the postgres account cannot reach " + data_dir_.string() + ": " + blocked->string() +
                  " does not let other users pass (chmod o+x it, or choose another --data-dir)");
  }
  fs::create_directories(pg_dir_, ec);
  if (ec) return fail("cannot create " + pg + ": " + ec.message());
  ::chmod(pg_dir_.c_str(), 0700);
  if (account_ && ::chown(pg_dir_.c_str(), account_->uid, account_->gid) != 0)
    return fail("cannot hand " + pg + " to the postgres account");

  int rc = run_program({kBin + "/initdb", "-D", pg, "-U", "postgres", "--auth=trust", "--encoding=UTF8",
                        "--locale=C.UTF-8", "--no-instructions"},
                       account_, tool_log_);
  if (rc != 0) return fail("initdb failed (exit " + std::to_string(rc) + "); see " + tool_log_.string());

  auto conf = read_file(pg_dir_ / "postgresql.conf");
  if (!conf) return fail(std::string("cannot read postgresql.conf"));
  *conf += "\n# Local backend: settings rewritten on every start.\ninclude_if_exists = 'kelvoria.conf'\n";
  if (!write_file_atomic(pg_dir_ / "postgresql.conf", *conf, 0600))
    return fail(std::string("cannot write postgresql.conf"));
  if (account_) ::chown((pg_dir_ / "postgresql.conf").c_str(), account_->uid, account_->gid);
  return true;
}

Result<bool, std::string> Cluster::write_settings() {
  std::string conf =
      "listen_addresses = ''\n"
      "port = 5432\n"
      "unix_socket_directories = " +
      conf_quote(pg_dir_.string()) +
      "\n"
      "unix_socket_permissions = 0700\n"
      "max_connections = 40\n"
      "shared_buffers = 32MB\n"
      "dynamic_shared_memory_type = posix\n"
      // Logical decoding, for the realtime channel.
      "wal_level = logical\n"
      // Statistics catch up within seconds of bulk work (a new account that
      // imports thousands of items), not after a minute or a tenth of a table.
      "autovacuum_naptime = 15s\n"
      "autovacuum_analyze_scale_factor = 0.02\n"
      // Statements of failed requests may carry values; keep them out of the log.
      "log_min_error_statement = panic\n"
      "log_parameter_max_length_on_error = 0\n"
      "log_line_prefix = '%m [%p] '\n";
  // The scheduler that expires the trash, when installed; its jobs run in
  // background workers, as there is no TCP port to connect back to.
  if (fs::exists(fs::path(kBin).parent_path() / "lib" / "pg_cron.so"))
    conf +=
        "shared_preload_libraries = 'pg_cron'\n"
        "cron.database_name = 'postgres'\n"
        "cron.use_background_workers = on\n";
  fs::path file = pg_dir_ / "kelvoria.conf";
  if (!write_file_atomic(file, conf, 0600)) return fail("cannot write " + file.string());
  if (account_) ::chown(file.c_str(), account_->uid, account_->gid);
  return true;
}

Result<bool, std::string> Cluster::start() {
  auto w = write_settings();
  if (!w) return w;
  std::string pg = pg_dir_.string();
  if (!running()) {
    // A postmaster that was killed may linger unreaped for a while; its lock
    // files still name it, and PostgreSQL would refuse to start over them.
    // It holds nothing any more (live backends would still be caught by
    // PostgreSQL's own shared-memory check), so the files can go.
    std::error_code ec;
    fs::remove(pg_dir_ / "postmaster.pid", ec);
    fs::remove(pg_dir_ / ".s.PGSQL.5432.lock", ec);
  } else if (run_program({kBin + "/pg_ctl", "-D", pg, "status"}, account_, tool_log_) == 0) {
    // Left behind by a run that did not stop cleanly (the caller holds the
    // data directory's lock, so no other gateway owns it): take it over.
    started_ = true;
    return true;
  }
  int rc =
      run_program({kBin + "/pg_ctl", "-D", pg, "-l", (pg_dir_ / "postgres.log").string(), "-w", "-t", "120", "start"},
                  account_, tool_log_);
  if (rc != 0)
    return fail("PostgreSQL did not start (exit " + std::to_string(rc) + "); see " +
                (pg_dir_ / "postgres.log").string());
  started_ = true;
  return true;
}

Result<bool, std::string> Cluster::stop() {
  if (!started_) return true;
  int rc = run_program({kBin + "/pg_ctl", "-D", pg_dir_.string(), "-m", "fast", "-w", "-t", "60", "stop"}, account_,
                       tool_log_);
  started_ = false;
  if (rc != 0) return fail("pg_ctl stop failed (exit " + std::to_string(rc) + ")");
  return true;
}

bool Cluster::running() const {
  auto text = read_file(pg_dir_ / "postmaster.pid");
  // A lock file that is there but cannot be opened (the gateway out of
  // descriptors) says nothing about the postmaster: no spurious recovery.
  struct stat st {};
  if (!text) return ::stat((pg_dir_ / "postmaster.pid").c_str(), &st) == 0;
  long pid = std::strtol(text->c_str(), nullptr, 10);
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // State is the field after the parenthesised command name.
  auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;  // no /proc: trust the signal test
  size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return true;
  char state = (*stat)[close + 2];
  return state != 'Z' && state != 'X';
}

std::string Cluster::conninfo(const std::string& extra) const {
  std::string c = "host=" + conninfo_quote(pg_dir_.string()) +
                  " port=5432 user=postgres dbname=postgres "
                  "application_name=kelvoria-backend connect_timeout=10";
  if (!extra.empty()) c += " " + extra;
  return c;
}

}  // namespace kelvoria::gateway::cluster
