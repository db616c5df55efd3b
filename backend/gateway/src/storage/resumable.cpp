// Resumable uploads: a session is created with the object's bucket, key and
// total length, then filled by PATCH requests at the offset the server
// reports; the object is recorded once the last byte is in. Sessions and
// their bytes live under storage/uploads, keyed by a random id, so an
// upload resumes after a dropped connection or a gateway restart.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

#include "crypto/crypto.hpp"
#include "pg/request_tx.hpp"
#include "storage/internal.hpp"
#include "storage/store.hpp"
#include "util/files.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::storage {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kTusVersion = "1.0.0";

// What create writes to the session's JSON file and load reads back. The number of bytes received
// is not kept here: it is the size of the part file, so it cannot drift from what was really
// written. sub is the user who created the session and the one who may use it.
struct Session {
  std::string id;
  std::string sub;
  std::string bucket;
  std::string key;
  std::uint64_t length = 0;
  std::string content_type;
  std::string cache_control;
  bool upsert = false;
  std::optional<std::string> user_meta;
};

// The responses of this endpoint go out through here, errors included, because a tus client looks
// for the protocol version on them.
http::Response tus(http::Response r) {
  r.set("Tus-Resumable", kTusVersion);
  return r;
}

// The id comes from the URL and becomes a file name, so it must be exactly 32 lower-case hex
// digits. That leaves no room for a slash or a dot.
bool valid_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A session is two files named by its id. Neither path helper checks the id, so it must have
// passed valid_id or come fresh from create.
fs::path meta_path(const AppContext& app, const std::string& id) {
  return app.storage.store.uploads_dir() / (id + ".json");
}
fs::path part_path(const AppContext& app, const std::string& id) {
  return app.storage.store.uploads_dir() / (id + ".part");
}

// The caller's own session; another user's is as good as missing.
std::optional<Session> load(const AppContext& app, std::string_view id, const auth::Caller& caller) {
  if (!valid_id(id)) return std::nullopt;
  auto text = read_file(meta_path(app, std::string(id)));
  if (!text) return std::nullopt;
  // With exceptions off, broken JSON comes back as a discarded value, which is not an object, so a
  // damaged session file reads as a missing session.
  auto j = json::parse(*text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  Session s{std::string(id),
            j.value("sub", std::string()),
            j.value("bucket", std::string()),
            j.value("key", std::string()),
            j.value("length", std::uint64_t{0}),
            j.value("content_type", std::string()),
            j.value("cache_control", std::string()),
            j.value("upsert", false),
            std::nullopt};
  if (j.contains("user_metadata") && j["user_metadata"].is_string())
    s.user_meta = j["user_metadata"].get<std::string>();
  // An empty sub matches nobody; without that test, callers that have no sub would share one
  // another's sessions.
  if (s.sub.empty() || s.sub != caller.sub) return std::nullopt;
  return s;
}

void drop(const AppContext& app, const std::string& id) {
  ::unlink(part_path(app, id).c_str());
  ::unlink(meta_path(app, id).c_str());
}

// A missing, unparsable or negative header gives nullopt alike, so a caller that must tell these
// apart has to look at the header itself.
std::optional<std::uint64_t> header_u64(const http::Request& req, std::string_view name) {
  const std::string* v = req.header(name);
  if (!v) return std::nullopt;
  auto n = parse_int(*v);
  if (!n || *n < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

// "key base64,key base64" into pairs; values in standard base64.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_metadata(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    size_t space = item.find(' ');
    std::string key(item.substr(0, space));
    std::string value;
    if (space != std::string_view::npos) {
      std::string b64(trim(item.substr(space + 1)));
      // The decoder takes the URL alphabet without padding, so "+" and "/" are mapped to "-" and
      // "_" and trailing "=" is dropped: "a+b/" is passed on as "a-b_".
      for (char& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
      while (!b64.empty() && b64.back() == '=') b64.pop_back();
      auto decoded = crypto::base64url_decode(b64);
      if (!decoded) return std::nullopt;
      value = std::move(*decoded);
    }
    out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// The first match wins and a missing key gives an empty string. An absent bucketName or objectName
// is therefore refused by resolve as an invalid name, with no check of its own in create.
std::string find(const std::vector<std::pair<std::string, std::string>>& kv, std::string_view key) {
  for (const auto& [k, v] : kv)
    if (k == key) return v;
  return {};
}

// Would the caller be allowed to write this object? The row goes in (or
// over the existing one) and a division by zero takes it out again, so the
// policies answer without anything being kept.
http::Response probe_write(AppContext& app, const http::Request& req, const auth::Caller& caller, const Target& t,
                           bool upsert) {
  auto lease = app.pool.acquire(std::chrono::seconds(15));
  if (!lease) return error(503, "DatabaseError", "The database is not available");
  pg::RequestContext ctx{
      auth::role_name(caller.role), std::string(caller.claims_text()), caller.sub, req.method, req.path, false};
  // One written row makes the divisor 1 - 1 = 0, and the failing statement undoes the write. With
  // "do nothing" on an existing object no row is returned, the divisor is 0 - 1 = -1, the select
  // succeeds and the caller gets a 409. With upsert the conflict branch also returns a row, so an
  // existing object still ends in the division by zero. A policy refusal fails earlier, with its
  // own sqlstate.
  std::string sql = std::string(
                        "with ins as (insert into storage.objects (bucket_id, name, owner, owner_id, version) "
                        "values ($1, $2, nullif($3, '')::uuid, nullif($3, ''), null) on conflict (bucket_id, name) ") +
                    (upsert ? "do update set version = storage.objects.version" : "do nothing") +
                    " returning 1) select 1 / (count(*)::int - 1) from ins";
  auto r = pg::run_in_request_tx(**lease, ctx, sql, {t.bucket, t.key, caller.sub});
  if (!r && r.error().sqlstate == "22012") return http::Response{};  // allowed, and rolled back
  if (!r) return from_pg(r.error());
  return error(409, "Duplicate", "The resource already exists");
}

std::string base_of(const AppContext& app, const http::Request& req) {
  const std::string* host = req.header("host");
  if (host && !host->empty() && host->find_first_of("/\\ \r\n") == std::string::npos) return "http://" + *host;
  return app.config.base_url();
}

http::Response create(AppContext& app, const http::Request& req, const auth::Caller& caller) {
  if (req.header("upload-defer-length")) return tus(error(400, "InvalidRequest", "Upload-Length is required"));
  auto length = header_u64(req, "upload-length");
  if (!length) return tus(error(400, "InvalidRequest", "Upload-Length is required"));
  const std::string* meta_header = req.header("upload-metadata");
  auto meta = parse_metadata(meta_header ? *meta_header : "");
  if (!meta) return tus(error(400, "InvalidRequest", "Upload-Metadata is malformed"));
  auto t = resolve(app, find(*meta, "bucketName"), find(*meta, "objectName"));
  if (!t) return tus(std::move(t.error()));
  std::uint64_t limit = limit_for(app, *t);
  if (*length > limit) return tus(too_large(limit));
  const std::string* upsert_header = req.header("x-upsert");
  bool upsert = upsert_header && *upsert_header == "true";
  // Asking now spares the client from sending all the bytes of an object it may not write. This is
  // no reservation: record runs the real write under the policies again when the last byte is in.
  if (auto refused = probe_write(app, req, caller, *t, upsert); refused.status != 200) return tus(std::move(refused));

  std::optional<std::string> user_meta;
  for (const auto& [k, v] : *meta)
    if (k == "metadata" && !(user_meta = user_metadata_of(v)))
      return tus(error(400, "InvalidRequest", "metadata must be a JSON object"));
  std::string type = find(*meta, "contentType");
  std::string cache = find(*meta, "cacheControl");
  // 16 random bytes make 32 hex digits, the form valid_id asks for. A cacheControl that starts
  // with a digit is taken as seconds, so "60" becomes "max-age=60"; an empty one becomes an hour.
  Session s{crypto::hex(crypto::random_bytes(16)),
            caller.sub,
            t->bucket,
            t->key,
            *length,
            type.empty() ? "application/octet-stream" : type,
            cache.empty() ? "max-age=3600"
                          : (std::isdigit(static_cast<unsigned char>(cache[0])) ? "max-age=" + cache : cache),
            upsert,
            user_meta};
  // The part file comes before the JSON file. load needs the JSON, so a session can be found only
  // once its part exists. O_EXCL makes an id already in use fail here instead of writing into
  // another upload.
  int fd = ::open(part_path(app, s.id).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return tus(error(500, "InternalError", "Cannot start the upload"));
  ::close(fd);
  json j = {{"sub", s.sub},
            {"bucket", s.bucket},
            {"key", s.key},
            {"length", s.length},
            {"content_type", s.content_type},
            {"cache_control", s.cache_control},
            {"upsert", s.upsert}};
  if (s.user_meta) j["user_metadata"] = *s.user_meta;
  if (!write_file_atomic(meta_path(app, s.id), j.dump(), 0600)) {
    drop(app, s.id);
    return tus(error(500, "InternalError", "Cannot start the upload"));
  }
  http::Response r;
  r.status = 201;
  r.set("Location", base_of(app, req) + "/storage/v1/upload/resumable/" + s.id);
  return tus(std::move(r));
}

// A part file that is gone counts as 0 bytes received.
std::uint64_t offset_of(const AppContext& app, const std::string& id) {
  struct stat st {};
  if (::stat(part_path(app, id).c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

http::Response status(const AppContext& app, const Session& s) {
  http::Response r;
  r.status = 200;
  r.set("Upload-Offset", std::to_string(offset_of(app, s.id)));
  r.set("Upload-Length", std::to_string(s.length));
  r.set("Cache-Control", "no-store");
  return tus(std::move(r));
}

// One file descriptor with an exclusive lock: one PATCH at a time.
struct PartFile {
  int fd = -1;
  // Closing the descriptor also gives up the flock, so each early return from patch unlocks the
  // upload.
  ~PartFile() {
    if (fd >= 0) ::close(fd);
  }
};

http::Response patch(AppContext& app, const http::Request& req, const auth::Caller& caller, const Session& s) {
  const std::string* type = req.header("content-type");
  if (!type || to_lower(*type) != "application/offset+octet-stream")
    return tus(error(415, "InvalidRequest", "Content-Type must be application/offset+octet-stream"));
  auto offset = header_u64(req, "upload-offset");
  if (!offset) return tus(error(400, "InvalidRequest", "Upload-Offset is required"));
  // There is no O_CREAT: a session dropped in the meantime gives 404 rather than a new, empty part
  // file.
  PartFile part{::open(part_path(app, s.id).c_str(), O_WRONLY | O_CLOEXEC)};
  if (part.fd < 0) return tus(not_found());
  if (::flock(part.fd, LOCK_EX | LOCK_NB) != 0)
    return tus(error(423, "Locked", "Another request is writing this upload"));
  struct stat st {};
  ::fstat(part.fd, &st);
  // The size is read after the lock is held, since before that another PATCH could still be
  // appending.
  std::uint64_t at = static_cast<std::uint64_t>(st.st_size);
  // With 500 bytes stored, a request at offset 400 gets a 409 that names 500, and the client can
  // go on from there. Accepting it would overwrite bytes already received.
  if (*offset != at) {
    auto r = error(409, "Conflict", "Upload-Offset does not match the bytes received (" + std::to_string(at) + ")");
    r.set("Upload-Offset", std::to_string(at));
    return tus(std::move(r));
  }
  if (!req.read_body) return tus(error(500, "InternalError", "The upload was not streamed"));
  ::lseek(part.fd, static_cast<off_t>(at), SEEK_SET);
  std::vector<char> buf(256 * 1024);
  bool cut = false;
  for (;;) {
    long n = req.read_body(buf.data(), buf.size());
    if (n < 0) {
      cut = true;  // what arrived stays: the client resumes from there
      break;
    }
    if (n == 0) break;
    // Tested before writing, so the part never grows past the declared length. With length 1000,
    // at 900 and a chunk of 200, the file is cut back to the offset this request began at, which
    // also drops its earlier chunks but keeps those of earlier requests.
    if (at + static_cast<std::uint64_t>(n) > s.length) {
      if (::ftruncate(part.fd, static_cast<off_t>(*offset)) != 0)
        return tus(error(500, "InternalError", "Cannot write"));
      return tus(error(413, "Payload too large", "The body runs past Upload-Length"));
    }
    const char* p = buf.data();
    size_t left = static_cast<size_t>(n);
    // write may take fewer bytes than asked, so the rest is offered again until the chunk is down.
    while (left > 0) {
      ssize_t w = ::write(part.fd, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return tus(error(500, "InternalError", "Cannot write the upload"));
      p += w;
      left -= static_cast<size_t>(w);
    }
    at += static_cast<std::uint64_t>(n);
  }
  // A cut body is an error even if the last byte had arrived. The session stays, and an empty
  // PATCH at the full offset then completes it, as does one for an upload of length 0.
  if (cut) return tus(cut_body());
  if (at == s.length) {
    std::string version = ContentStore::new_version();
    // The bytes enter the store under a new version before the row names them. If the row is
    // refused, record removes the content again. The session's JSON file goes in either case, so a
    // refused upload has to start over with a new session.
    if (!app.storage.store.adopt(part_path(app, s.id), version))
      return tus(error(500, "InternalError", "Cannot store the object"));
    std::string meta = object_metadata_json(version, s.length, s.content_type, s.cache_control);
    auto recorded = record(app, req, caller, s.bucket, s.key, version, meta, s.user_meta,
                           s.upsert ? Write::create_or_replace : Write::create);
    ::unlink(meta_path(app, s.id).c_str());
    if (recorded.status != 200) return tus(std::move(recorded));
  }
  http::Response r;
  r.status = 204;
  r.set("Upload-Offset", std::to_string(at));
  return tus(std::move(r));
}

}  // namespace

http::Response resumable(AppContext& app, const http::Request& req, const auth::Caller& caller, std::string_view id) {
  const std::string& m = req.method;
  if (id.empty()) {
    if (m != "POST") return tus(error(405, "MethodNotAllowed", "Method not allowed"));
    return create(app, req, caller);
  }
  auto s = load(app, id, caller);
  // load comes before the method is looked at, so a wrong id and another user's session give the
  // same 404 whatever the method.
  if (!s) return tus(error(404, "not_found", "Upload not found"));
  if (m == "HEAD" || m == "GET") return status(app, *s);
  if (m == "PATCH") return patch(app, req, caller, *s);
  if (m == "DELETE") {
    drop(app, s->id);
    http::Response r;
    r.status = 204;
    return tus(std::move(r));
  }
  return tus(error(405, "MethodNotAllowed", "Method not allowed"));
}

}  // namespace kelvoria::gateway::storage
