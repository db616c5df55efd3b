/*
 * Brings the gateway up in dependency order, answers requests and takes everything down again.
 * Startup claims the data directory, loads the secret, starts PostgreSQL, applies bootstrap files
 * and migrations, and only then builds the services, which request handlers reach through one
 * shared AppContext. The server hands requests to route(), which wraps dispatch() with database
 * availability checks and CORS headers. Signal and supervisor callbacks stop the io_context, and
 * that lets run() go on to its ordered shutdown.
 */
#include <utility>  // before asio: boost 1.74 awaitable.hpp misses it

#include "app.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <csignal>

#include "auth/jwt.hpp"
#include "auth/routes.hpp"
#include "cluster/cluster.hpp"
#include "cluster/migrate.hpp"
#include "cluster/supervisor.hpp"
#include "crypto/crypto.hpp"
#include "http/cors.hpp"
#include "http/server.hpp"
#include "mail/service.hpp"
#include "realtime/changes.hpp"
#include "realtime/hub.hpp"
#include "rest/routes.hpp"
#include "storage/janitor.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Wall-clock Unix time, because the iat and exp claims of a JWT count in it; a steady clock could
// not be compared with them.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Gives an identify() failure the REST error shape: key problems carry a message and a hint, token
// and role problems also a code and details.
http::Response rest_identity_error(auth::IdentityError e) {
  json body;
  switch (e) {
    case auth::IdentityError::no_api_key:
      body = {{"message", "No API key found in request"},
              {"hint", "No `apikey` request header or url param was found."}};
      break;
    case auth::IdentityError::invalid_api_key:
      body = {{"message", "Invalid API key"}, {"hint", "Double check the publishable key the client uses."}};
      break;
    case auth::IdentityError::expired_token:
      body = {{"code", "PGRST303"}, {"message", "JWT expired"}, {"details", nullptr}, {"hint", nullptr}};
      break;
    case auth::IdentityError::invalid_token:
      body = {{"code", "PGRST301"},
              {"message", "JWT could not be verified"},
              {"details", "The token is malformed, forged or signed with another key"},
              {"hint", nullptr}};
      break;
    case auth::IdentityError::bad_role:
      body = {{"code", "PGRST301"}, {"message", "JWT role is not allowed"}, {"details", nullptr}, {"hint", nullptr}};
      break;
  }
  auto r = http::Response::json(401, body);
  // The challenge header goes only with a bearer token that expired or did not verify; key and
  // role failures leave it out.
  if (e == auth::IdentityError::expired_token || e == auth::IdentityError::invalid_token)
    r.set("WWW-Authenticate", "Bearer error=\"invalid_token\"");
  return r;
}

// The first matching test wins, and prefix handlers get the path with the prefix cut off:
// "/auth/v1/token" minus 9 characters is "token". The REST branch identifies the caller here,
// while the auth handler does it itself because some of its routes work without a key.
http::Response dispatch(AppContext& app, const http::Request& req) {
  std::string_view path = req.path;
  if (starts_with(path, "/auth/v1/")) {
    auto res = auth::handle(app, req, path.substr(9));
    res.set("X-Supabase-Api-Version", "2024-01-01");
    return res;
  }
  if (starts_with(path, "/rest/v1/")) {
    auto caller = auth::identify(req, app.keys, now_seconds(), &app.tokens);
    if (!caller) return rest_identity_error(caller.error());
    return rest::handle(app, req, path.substr(9), *caller);
  }
  // Outside local mode this test fails and the path falls through to the 404 at the end, as if the
  // route did not exist.
  if (path == "/_local/outbox" && app.config.local_mode()) {
    if (req.method != "GET") return http::Response::json(405, {{"message", "Method not allowed"}});
    auto res = http::Response::json(200, app.mailer.list());
    res.set("Cache-Control", "no-store");
    return res;
  }
  if (starts_with(path, "/storage/v1/")) return storage::handle(app, req, path.substr(12));
  if (path == "/mail/v1/confirm") return mail::confirm_route(app.pool, req);
  // WebSocket upgrades never get here (see the server's upgrade hook).
  if (path == "/realtime/v1/websocket") return http::Response::json(426, {{"message", "Expected a WebSocket upgrade"}});
  return http::Response::json(404, {{"message", "Not found"}});
}

// The data directory belongs to one gateway at a time.
class DirLock {
 public:
  explicit DirLock(const fs::path& file) {
    // An flock lasts as long as any copy of the open descriptor. O_CLOEXEC keeps it out of
    // programs the gateway executes, which could otherwise hold the directory after the gateway is
    // gone.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a second gateway fail at once instead of waiting. Resetting fd_ to -1 turns
    // that failure into held() == false and keeps the destructor from closing the descriptor
    // again.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~DirLock() {
    // Closing drops the lock. The file stays behind, but its mere presence does not block the next
    // start.
    if (fd_ >= 0) ::close(fd_);
  }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Returns the secret that signs and verifies tokens, creating it on first start. A file that was
// read but holds no usable secret is an error and is not overwritten, since a new secret would
// invalidate every token signed with the old one.
Result<std::string, std::string> load_or_create_secret(const fs::path& data_dir) {
  fs::path file = data_dir / "secrets.json";
  if (auto text = read_file(file)) {
    // With exceptions off, broken JSON becomes a discarded value. It fails is_object() and ends in
    // the same error as a secret shorter than 32 bytes.
    auto j = json::parse(*text, nullptr, false);
    if (j.is_object() && j.contains("jwt_secret") && j["jwt_secret"].is_string() &&
        j["jwt_secret"].get<std::string>().size() >= 32)
      return j["jwt_secret"].get<std::string>();
    return fail("unreadable " + file.string() + "; remove it to generate new keys (all sessions end)");
  }
  json j = {{"jwt_secret", crypto::random_token(48)}};
  // The secret must reach the disk before it is used: tokens signed with an unsaved one would stop
  // verifying after a restart.
  if (!write_file_atomic(file, j.dump(2) + "\n", 0600)) return fail("cannot write " + file.string());
  return j["jwt_secret"].get<std::string>();
}

// Stops the cluster on every way out of run().
struct ClusterGuard {
  cluster::Cluster& c;
  ~ClusterGuard() {
    auto r = c.stop();
    if (!r) log::error(r.error());
  }
};

}  // namespace

// Preflights are answered first, without a key or the database, because browsers send them without
// the apikey header.
http::Response route(AppContext& app, const http::Request& req) {
  const std::string* origin = req.header("origin");
  http::CorsPolicy policy{app.config.cors_origins};
  if (req.method == "OPTIONS") {
    http::Response res;
    res.status = 204;
    for (auto& [k, v] : http::cors_preflight(policy, origin, req.header("access-control-request-method")))
      res.set(k, v);
    return res;
  }
  // While the database restarts every route says so, health included; a
  // request that failed because it just went away says so too.
  http::Response res = app.pool.available() ? dispatch(app, req) : cluster::unavailable_response(app.pool);
  // The database can vanish between the check above and the query. Only a 5xx answer pays for this
  // second check, and it is replaced only when the database is really gone.
  if (res.status >= 500 && !app.pool.confirm_alive()) res = cluster::unavailable_response(app.pool);
  // Set last so that error answers carry the headers too; without them a browser hides the answer
  // from the page's script.
  for (auto& [k, v] : http::cors_headers(policy, origin)) res.set(k, v);
  return res;
}

int run(const Config& config) {
  std::error_code ec;
  fs::create_directories(config.data_dir, ec);
  if (ec) {
    log::error("cannot create " + config.data_dir.string() + ": " + ec.message());
    return 1;
  }
  // Taken after the directory exists but before its contents are touched. Locals are destroyed in
  // reverse order, so this lock, declared before the cluster guard, is released only after
  // PostgreSQL has been told to stop.
  DirLock lock(config.data_dir / "gateway.lock");
  if (!lock.held()) {
    log::error("another kelvoria-backend is using " + config.data_dir.string());
    return 1;
  }
  ::chmod(config.data_dir.c_str(), 0711);
  // Mode 0711 on the parent lets other accounts open a file whose name they know, such as
  // anon-key.txt, but not list the directory. These two subdirectories are closed to them
  // entirely.
  for (const char* sub : {"storage", "outbox"}) {
    fs::create_directories(config.data_dir / sub, ec);
    ::chmod((config.data_dir / sub).c_str(), 0700);
  }
  auto secret = load_or_create_secret(config.data_dir);
  if (!secret) {
    log::error(secret.error());
    return 1;
  }

  boost::asio::io_context io(1);
  // Registered before the database starts: a SIGINT or SIGTERM during the long setup is queued for
  // the async_wait below instead of killing the process with PostgreSQL running.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);

  cluster::Cluster db(config.data_dir);
  auto created = db.ensure_initialized();
  if (!created) {
    log::error(created.error());
    return 1;
  }
  if (*created) log::info("created a new PostgreSQL cluster in " + db.pg_dir().string());
  auto started = db.start();
  if (!started) {
    log::error(started.error());
    return 1;
  }
  // Declared right after a successful start and before the pool, so every later return stops the
  // cluster, and does so after the pool and the services are destroyed.
  ClusterGuard guard{db};

  {
    // The block closes this connection before the pool exists. The 30 second statement timeout is
    // requested only for the pool and the change source, not here, where a migration may take
    // longer.
    auto admin = pg::Connection::open(db.conninfo());
    if (!admin) {
      log::error("cannot connect to the local PostgreSQL: " + admin.error().message);
      return 1;
    }
    (*admin)->exec("set client_min_messages = warning");
    auto boot = cluster::apply_bootstrap(**admin, config.bootstrap_dir);
    if (!boot) {
      log::error(boot.error());
      return 1;
    }
    auto mig = cluster::apply_migrations(**admin, config.migrations_dir);
    if (!mig) {
      log::error(mig.error());
      return 1;
    }
    log::info("database ready: " + std::to_string(*boot) + " bootstrap file(s), " + std::to_string(*mig) +
              " new migration(s)");
  }

  pg::Pool pool(db.conninfo("options='-c statement_timeout=30s -c client_min_messages=warning'"),
                static_cast<size_t>(config.workers));
  rest::SchemaCache schema(pool);
  // Must follow the migrations, or the cache would describe tables as they were before them.
  if (!schema.reload()) {
    log::error("cannot read the database catalogue");
    return 1;
  }
  std::optional<mail::Relay> relay;
  if (config.smtp_host) relay = mail::Relay{*config.smtp_host, config.smtp_port};
  mail::Mailer mailer(config.data_dir / "outbox", config.mail_from, relay);
  auth::AuthService auth_service(config, *secret, pool, mailer);
  auto admin = auth_service.ensure_local_admin(config.data_dir);
  if (!admin) {
    log::error(admin.error());
    return 1;
  }
  // A signed key for the anon role, for tools that want a JWT-style key.
  std::string anon_key = auth::sign_hs256({{"iss", "kelvoria-backend"},
                                           {"role", "anon"},
                                           {"iat", now_seconds()},
                                           {"exp", now_seconds() + 10LL * 365 * 86400}},
                                          *secret);
  // Rewritten at each start with an expiry 10 * 365 * 86400 = 315,360,000 seconds ahead.
  // identify() accepts it as an API key because it is signed with the same secret and its role is
  // anon.
  write_file_atomic(config.data_dir / "anon-key.txt", anon_key + "\n", 0644);

  auto signing_key = storage::load_or_create_signing_key(config.data_dir / "storage" / "signing.key");
  if (!signing_key) {
    log::error(signing_key.error());
    return 1;
  }
  storage::Service storage_service{storage::ContentStore(config.data_dir / "storage"), *signing_key,
                                   config.storage_max_bytes};
  if (auto prepared = storage_service.store.prepare(); !prepared) {
    log::error(prepared.error());
    return 1;
  }

  auth::TokenCache tokens;
  // Holds references to the locals above, so they must be declared before it and outlive every
  // handler; only the key set is its own copy.
  AppContext app{config,         {config.publishable_key, *secret}, pool, schema, mailer, auth_service, tokens,
                 storage_service};
  boost::asio::thread_pool workers(static_cast<size_t>(config.workers));
  // Requests under the storage prefix get these 8 threads, so long transfers do not use up the
  // workers that serve the other routes.
  boost::asio::thread_pool streamers(8);
  http::ServerLimits limits;
  limits.streamed_prefix = "/storage/v1/";
  limits.stream_workers = &streamers;
  realtime::Hub hub(io, app, workers);
  limits.upgrade_prefix = "/realtime/v1/";
  limits.upgrade = [&hub](boost::asio::ip::tcp::socket s, http::Request head, std::string leftover) {
    hub.upgrade(std::move(s), std::move(head), std::move(leftover));
  };
  realtime::ChangeSource changes(db.conninfo("options='-c statement_timeout=30s -c client_min_messages=warning'"), hub);
  http::Server server(
      io, workers, [&app](const http::Request& req) { return route(app, req); }, limits);
  // An empty string means success. The guard still stops the cluster on the early return.
  if (auto err = server.listen(config.host, config.port); !err.empty()) {
    log::error(err);
    workers.join();
    return 1;
  }
  // Runs inside io.run(), on the thread that called run(). An error code means the wait was
  // cancelled, not that a signal came.
  signals.async_wait([&](const boost::system::error_code& e, int sig) {
    if (e) return;
    log::info(std::string("received ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
    server.stop();
    hub.close_all();
    io.stop();
  });
  int exit_code = 0;
  cluster::Supervisor supervisor(db, pool, [&](const std::string& reason) {
    // The callback may come from another thread, so the work is posted to the io_context, where
    // exit_code and the server are touched by one thread only. The reason is copied because the
    // reference may not live until then.
    boost::asio::post(io, [&, reason] {
      log::error(reason + "; stopping");
      exit_code = 1;
      server.stop();
      io.stop();
    });
  });
  supervisor.start();
  storage::Janitor janitor(storage_service, pool);
  janitor.start();
  if (config.publishable_key.empty())
    log::warn("no publishable key set: only signed keys (see anon-key.txt) are accepted");
  changes.start();
  mail::MailService mail_service(config, pool, storage_service.store, mailer);
  // A failure here does not return at once: exit_code skips the event loop, and the shutdown below
  // then stops what has already been started.
  if (auto err = mail_service.start(); !err.empty()) {
    log::error(err);
    exit_code = 1;
    server.stop();
    hub.close_all();
    io.stop();
  } else {
    if (auto intake = mail_service.intake_address())
      log::out("mail intake at smtp://" + *intake + " for " + config.capture_address);
    log::out("kelvoria-backend ready at " + config.base_url());
  }
  // Blocks until a callback above calls io.stop().
  if (exit_code == 0) io.run();
  // The background services stop first, while the pool they were given is still open.
  mail_service.stop();
  supervisor.stop();
  janitor.stop();
  changes.stop();

  // stop() drops worker tasks that have not begun, and join() waits for the running ones. The
  // streamers are only joined, so their queued work finishes. The pool closes after both, when no
  // handler can still be using a connection.
  workers.stop();
  workers.join();
  streamers.join();
  pool.close();
  log::info("stopped");
  return exit_code;
}

}  // namespace kelvoria::gateway
