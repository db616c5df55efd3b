/*
 * Answers the gateway's storage requests: uploads, downloads, signed links, listing, move, copy
 * and delete. handle routes by method and path; the handlers check bucket and key, ask the
 * database, and reach the ContentStore by the version string held in the object's row. Statements
 * made for a caller go through query_as or run_as, so the row policies decide, while run_plain
 * serves lookups that do not depend on a caller's rights. An upload stores its content before
 * record writes the row, and a replaced or deleted content is removed only after its row has
 * changed.
 */
#include "storage/service.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "app_context.hpp"
#include "auth/identity.hpp"
#include "auth/jwt.hpp"
#include "crypto/crypto.hpp"
#include "http/query.hpp"
#include "pg/request_tx.hpp"
#include "storage/internal.hpp"
#include "storage/paths.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::storage {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr size_t kMaxJsonBody = 1024 * 1024;
constexpr size_t kMaxFormField = 64 * 1024;
constexpr std::uint64_t kFormSlack = 64 * 1024;  // multipart framing around the file

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The HTTP status appears a second time in the body, as a string under statusCode, because clients
// of this API read it there.
http::Response error(int status, const std::string& code, const std::string& message) {
  return http::Response::json(status, {{"statusCode", std::to_string(status)}, {"error", code}, {"message", message}});
}

http::Response too_large(std::uint64_t limit) {
  return error(413, "Payload too large",
               "The object exceeded the maximum allowed size of " + std::to_string(limit) + " bytes");
}

http::Response cut_body() {
  return error(400, "InvalidRequest", "The request body was cut short or ran past its declared length");
}

// Class 08 is PostgreSQL's connection exceptions, and an empty sqlstate is taken the same way, as
// no answer from the server. record depends on this to tell an unknown outcome from a refusal.
bool connection_lost(const pg::PgError& e) { return e.sqlstate.empty() || e.sqlstate.rfind("08", 0) == 0; }

// Maps the sqlstates a client can act on. 57P03 (server starting or stopping) and 53300 (too many
// connections) count as unavailable, like a lost connection. 42501 is a policy refusal, 23505 an
// object that already exists and 23503 a row whose bucket is missing. Any other error goes to the
// log in full, while the client gets a bare 500.
http::Response from_pg(const pg::PgError& e) {
  if (connection_lost(e) || e.sqlstate == "57P03" || e.sqlstate == "53300")
    return error(503, "DatabaseError", "The database is not available");
  if (e.sqlstate == "42501") return error(403, "Unauthorized", "new row violates row-level security policy");
  if (e.sqlstate == "23505") return error(409, "Duplicate", "The resource already exists");
  if (e.sqlstate == "23503") return error(404, "Bucket not found", "Bucket not found");
  log::error("storage: database error " + e.sqlstate + ": " + e.message);
  return error(500, "DatabaseError", "Database error");
}

http::Response not_found() { return error(404, "not_found", "Object not found"); }

// Runs one statement in a transaction that carries the caller's role, claims and id, which is what
// the row policies look at. It hands back the raw PgError, which record needs; handlers that just
// pass the error on use run_as.
Result<pg::PgResult, pg::PgError> query_as(AppContext& app, const auth::Caller& caller, const http::Request& req,
                                           const std::string& sql, const pg::Params& params) {
  auto lease = app.pool.acquire(std::chrono::seconds(15));
  if (!lease) return fail(std::move(lease.error()));
  pg::RequestContext ctx{
      auth::role_name(caller.role), std::string(caller.claims_text()), caller.sub, req.method, req.path, false};
  auto r = pg::run_in_request_tx(**lease, ctx, sql, params);
  // A connection can die while the error carries some other sqlstate. Rewriting it to 08006 makes
  // connection_lost true, so record keeps the content instead of treating the failure as a
  // refusal.
  if (!r && !(*lease)->healthy() && !connection_lost(r.error())) r.error().sqlstate = "08006";
  return r;
}

Result<pg::PgResult, http::Response> run_as(AppContext& app, const auth::Caller& caller, const http::Request& req,
                                            const std::string& sql, const pg::Params& params) {
  auto r = query_as(app, caller, req, sql, params);
  if (!r) return fail(from_pg(r.error()));
  return std::move(*r);
}

// Runs without any request context, so the caller's policies play no part. Use it just where
// access has been settled in another way, as by a signed link, or where the answer does not depend
// on the caller.
Result<pg::PgResult, http::Response> run_plain(AppContext& app, const std::string& sql, const pg::Params& params) {
  auto lease = app.pool.acquire(std::chrono::seconds(15));
  if (!lease) return fail(error(503, "DatabaseError", "The database is not available"));
  auto r = (*lease)->exec_params(sql, params);
  if (!r) return fail(from_pg(r.error()));
  return std::move(*r);
}

// For paths still percent-encoded, as they stand in the URL. The overload below takes names
// already decoded, such as those from upload metadata; running those through here would decode
// them twice.
Result<Target, http::Response> resolve(AppContext& app, std::string_view raw) {
  auto bk = split_bucket_key(raw);
  if (!bk) return fail(error(400, "InvalidKey", bk.error()));
  return resolve(app, bk->bucket, bk->key);
}

Result<Target, http::Response> resolve(AppContext& app, const std::string& bucket, const std::string& key) {
  if (!valid_bucket(bucket)) return fail(error(400, "InvalidKey", "Invalid bucket name"));
  auto checked = check_key(key);
  if (!checked) return fail(error(400, "InvalidKey", checked.error()));
  BucketKey parts{bucket, *checked};
  const BucketKey* bk = &parts;
  // One query normalises the key to NFC and looks up the bucket and its size limit. The key in the
  // returned Target is the normalised one, so handlers must use it rather than the text from the
  // request: an "e" followed by a combining accent would otherwise miss the object stored under
  // the single character.
  auto r = run_plain(app,
                     "select normalize($2::text, NFC), exists (select 1 from storage.buckets where id = $1), "
                     "(select file_size_limit from storage.buckets where id = $1)",
                     {bk->bucket, bk->key});
  if (!r) return fail(std::move(r.error()));
  Target t{bk->bucket, std::string(r->get(0, 0)), std::nullopt, r->get(0, 1) == "t"};
  // A null limit leaves bucket_limit unset, and limit_for then applies the server's own maximum.
  if (auto lim = r->opt(0, 2)) t.bucket_limit = static_cast<std::uint64_t>(std::stoull(*lim));
  if (!t.bucket_exists) return fail(error(404, "Bucket not found", "Bucket not found"));
  return t;
}

namespace {

std::optional<json> read_json_body(const http::Request& req) {
  std::string body = req.body;
  if (req.read_body) {
    char buf[16 * 1024];
    for (;;) {
      long n = req.read_body(buf, sizeof buf);
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      body.append(buf, static_cast<size_t>(n));
      // Checked after each chunk, so a streamed body without a declared length cannot grow in
      // memory much beyond kMaxJsonBody.
      if (body.size() > kMaxJsonBody) return std::nullopt;
    }
  }
  // An empty body counts as {}, so a handler reports the field it misses rather than broken JSON.
  if (trim(body).empty()) return json::object();
  auto j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::string header_or(const http::Request& req, std::string_view name, std::string fallback) {
  const std::string* v = req.header(name);
  return v && !v->empty() ? *v : fallback;
}

// "3600" from a form field becomes "max-age=3600"; a header is taken as is.
std::string cache_control_of(std::string v) {
  if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0]))) return "max-age=" + v;
  return v.empty() ? "no-cache" : v;
}

// Finds one parameter in a header such as form-data; filename="a.txt"; name="f". The match must
// follow ";", a space or the start and be followed by "=", so looking for "name" passes over the
// tail of "filename" and returns "f". A quoted value runs to the next quote, a bare one to the
// next ";", and a missing one gives an empty string.
std::string param_of(std::string_view header, std::string_view name) {
  size_t at = 0;
  while ((at = header.find(name, at)) != std::string_view::npos) {
    bool starts = at == 0 || header[at - 1] == ';' || header[at - 1] == ' ';
    size_t eq = at + name.size();
    if (starts && eq < header.size() && header[eq] == '=') {
      std::string_view v = header.substr(eq + 1);
      if (!v.empty() && v[0] == '"') {
        v.remove_prefix(1);
        return std::string(v.substr(0, v.find('"')));
      }
      return std::string(trim(v.substr(0, v.find(';'))));
    }
    at = eq;
  }
  return {};
}

// What an upload says about itself besides its bytes, whichever way the body was sent. read_raw
// takes it from headers, FormReader from the form's fields.
struct Upload {
  std::string content_type;
  std::string cache_control;
  std::optional<std::string> user_meta;
};

// The response that ends an upload whose body was turned down. A copy_part sink returns it as an
// optional, where empty means carry on.
struct Refusal {
  http::Response response;
};

http::Response bad_metadata() { return error(400, "InvalidRequest", "metadata must be a JSON object"); }

// Raw body straight into the writer.
Result<Upload, Refusal> read_raw(const http::Request& req, ContentStore::Writer& w, std::uint64_t limit) {
  // The metadata header is decoded before the first byte of the body is read, so a bad one is
  // refused without writing anything.
  std::optional<std::string> user_meta;
  if (const std::string* m = req.header("x-metadata")) {
    std::string b64(trim(*m));
    for (char& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b64.empty() && b64.back() == '=') b64.pop_back();
    auto decoded = crypto::base64url_decode(b64);
    if (!decoded || !(user_meta = user_metadata_of(*decoded))) return fail(Refusal{bad_metadata()});
  }
  std::vector<char> buf(kChunk);
  for (;;) {
    long n = req.read_body(buf.data(), buf.size());
    if (n < 0) return fail(Refusal{cut_body()});
    if (n == 0) break;
    // The limit is tested before the chunk is written, so the writer never holds more than the
    // limit. An object of exactly limit bytes passes.
    if (w.size() + static_cast<std::uint64_t>(n) > limit) return fail(Refusal{too_large(limit)});
    if (!w.write(buf.data(), static_cast<size_t>(n)))
      return fail(Refusal{error(500, "InternalError", "Cannot write the object")});
  }
  return Upload{header_or(req, "content-type", "application/octet-stream"),
                cache_control_of(header_or(req, "cache-control", "")), std::move(user_meta)};
}

// A multipart form read as it arrives: the file part goes to the writer,
// the small fields are kept; nothing of the file is held in memory.
class FormReader {
 public:
  // The buffer starts with a line break that is not in the body. The delimiter includes the break
  // before the dashes, and this lets the first boundary match even when the body opens with it.
  FormReader(const http::Request& req, std::string boundary)
      : req_(req), delim_("\r\n--" + std::move(boundary)), buf_("\r\n") {}

  // Each turn of the loop begins just after a delimiter: "--" ends the form, a line break starts a
  // part with its headers, and copy_part then passes the content on and stops behind the next
  // delimiter. buf_ carries the unread rest from step to step, so each step must erase exactly
  // what it used.
  Result<Upload, Refusal> run(ContentStore::Writer& w, std::uint64_t limit) {
    Upload up{"", "", std::nullopt};
    bool have_file = false;
    if (!skip_to_delimiter()) return fail(Refusal{bad_form()});
    for (;;) {
      if (!fill(2)) return fail(Refusal{bad_form()});
      if (buf_.compare(0, 2, "--") == 0) break;  // closing delimiter
      if (buf_.compare(0, 2, "\r\n") != 0) return fail(Refusal{bad_form()});
      buf_.erase(0, 2);
      size_t end;
      // Headers may be split over several reads, so more is read until the blank line turns up.
      // The size test stops a part whose headers never end from filling the memory.
      while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
        if (buf_.size() > 16 * 1024 || !more()) return fail(Refusal{bad_form()});
      }
      std::string head = buf_.substr(0, end);
      buf_.erase(0, end + 4);
      std::string disposition, type;
      for (auto& line : split_lines(head)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = to_lower(trim(std::string_view(line).substr(0, colon)));
        std::string value(trim(std::string_view(line).substr(colon + 1)));
        if (name == "content-disposition") disposition = value;
        else if (name == "content-type") type = value;
      }
      std::string field = param_of(disposition, "name");
      bool is_file = disposition.find("filename") != std::string::npos;
      // The first part with a filename is the object. A later one falls into the branch below and
      // is read as a field, which is held to kMaxFormField.
      if (is_file && !have_file) {
        have_file = true;
        up.content_type = type.empty() ? "application/octet-stream" : type;
        auto r = copy_part([&](const char* d, size_t n) -> std::optional<Refusal> {
          if (w.size() + n > limit) return Refusal{too_large(limit)};
          if (!w.write(d, n)) return Refusal{error(500, "InternalError", "Cannot write the object")};
          return std::nullopt;
        });
        if (r) return fail(std::move(*r));
      } else {
        std::string value;
        auto r = copy_part([&](const char* d, size_t n) -> std::optional<Refusal> {
          // Fields are collected in memory, unlike the file, so each one is capped. Fields with
          // other names than the two below are read too, since the reader must get past them to
          // the next delimiter.
          if (value.size() + n > kMaxFormField) return Refusal{bad_form()};
          value.append(d, n);
          return std::nullopt;
        });
        if (r) return fail(std::move(*r));
        if (field == "cacheControl") up.cache_control = cache_control_of(value);
        if (field == "metadata" && !(up.user_meta = user_metadata_of(value))) return fail(Refusal{bad_metadata()});
      }
    }
    // Whatever follows the closing delimiter is the epilogue.
    char sink[4096];
    // The rest is read to its end even though it is thrown away, because a body cut short after
    // the closing delimiter shows up only as a failing read here.
    for (;;) {
      long n = req_.read_body(sink, sizeof sink);
      if (n < 0) return fail(Refusal{cut_body()});
      if (n == 0) break;
    }
    if (!have_file) return fail(Refusal{error(400, "InvalidRequest", "The form holds no file")});
    if (up.cache_control.empty()) up.cache_control = "no-cache";
    return up;
  }

 private:
  static http::Response bad_form() { return error(400, "InvalidRequest", "The multipart form is malformed"); }

  // Splits on CRLF and keeps empty lines; the text after the last break counts as a line too. run
  // skips a line without a colon.
  static std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= s.size()) {
      size_t e = s.find("\r\n", at);
      if (e == std::string::npos) e = s.size();
      out.push_back(s.substr(at, e - at));
      at = e + 2;
    }
    return out;
  }

  // False means either the end of the body or a failed read. failed_ keeps the two apart, so
  // copy_part can tell a cut connection from a form that ends without its closing delimiter.
  bool more() {
    char tmp[kChunk];
    long n = req_.read_body(tmp, sizeof tmp);
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
  bool fill(size_t n) {
    while (buf_.size() < n)
      if (!more()) return false;
    return true;
  }
  // Drops the preamble and the first delimiter.
  bool skip_to_delimiter() {
    // A preamble may come before the first boundary, but once 16 KiB are buffered without one the
    // form is refused.
    for (;;) {
      size_t at = buf_.find(delim_);
      if (at != std::string::npos) {
        buf_.erase(0, at + delim_.size());
        return true;
      }
      if (buf_.size() > 16 * 1024 || !more()) return false;
    }
  }
  // Hands the part's bytes on until the next delimiter, which it consumes.
  template <class Sink>
  std::optional<Refusal> copy_part(Sink sink) {
    for (;;) {
      size_t at = buf_.find(delim_);
      if (at != std::string::npos) {
        if (at > 0)
          if (auto r = sink(buf_.data(), at)) return r;
        buf_.erase(0, at + delim_.size());
        return std::nullopt;
      }
      // The end of the buffer may be the start of a delimiter, so one byte less than its length is
      // held back. With the boundary "abc" the delimiter has 7 bytes: of 100 buffered bytes 94 go
      // to the sink and 6 wait for the next read. Without this a delimiter split over two reads
      // would end up in the file.
      size_t keep = delim_.size() - 1;
      if (buf_.size() > keep) {
        size_t n = buf_.size() - keep;
        if (auto r = sink(buf_.data(), n)) return r;
        buf_.erase(0, n);
      }
      if (!more()) return Refusal{failed_ ? cut_body() : bad_form()};
    }
  }

  const http::Request& req_;
  std::string delim_;
  std::string buf_;
  bool failed_ = false;
};

}  // namespace

namespace {
// Client-given header values are served back later: printable ASCII only.
std::string header_safe(const std::string& v, const char* fallback) {
  // The value is replaced as a whole and not trimmed or repaired. A line break in it would
  // otherwise split the response header when the object is served. Bytes from 0x80 up fail too:
  // where char is signed they are negative and fall below 0x20, elsewhere they exceed 0x7e.
  if (v.empty() || v.size() > 200) return fallback;
  for (char c : v)
    if (c < 0x20 || c > 0x7e) return fallback;
  return v;
}
}  // namespace

// Builds the metadata column that send_content and info read back, so the key names here must
// match theirs. The quotes around the entity tag are part of the stored value, as HTTP wants them
// in the ETag header. Type and cache control pass through header_safe here, which covers plain and
// resumable uploads alike.
std::string object_metadata_json(const std::string& etag, std::uint64_t size, const std::string& raw_type,
                                 const std::string& raw_cache) {
  std::string content_type = header_safe(raw_type, "application/octet-stream");
  std::string cache_control = header_safe(raw_cache, "no-cache");
  return json{{"eTag", "\"" + etag + "\""}, {"size", size},
              {"mimetype", content_type},   {"cacheControl", cache_control},
              {"lastModified", nullptr},    {"contentLength", size},
              {"httpStatusCode", 200}}
      .dump();
}

// Returns the object re-serialised, or nullopt for text that is too long, broken, or JSON of
// another kind such as a list. The replace handler keeps dump from throwing on a bad UTF-8
// sequence.
std::optional<std::string> user_metadata_of(std::string_view text) {
  if (text.size() > kMaxFormField) return std::nullopt;
  auto j = json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A bucket can lower the server's maximum but not raise it: with a maximum of 50 MB, a bucket
// limit of 10 MB gives 10 and one of 100 MB gives 50. A bucket limit of 0 counts as none.
std::uint64_t limit_for(const AppContext& app, const Target& t) {
  std::uint64_t limit = app.storage.max_bytes;
  if (t.bucket_limit && *t.bucket_limit > 0) limit = std::min(limit, *t.bucket_limit);
  return limit;
}

// Writes the row for a content already in the store, and takes charge of that content: when the
// database refuses the row, it is removed here, so callers must not remove it themselves. Every
// form of the statement returns the id and the version it replaced, null if none. Bucket and key
// must already be checked and normalised.
http::Response record(AppContext& app, const http::Request& req, const auth::Caller& caller, const std::string& bucket,
                      const std::string& key, const std::string& version, const std::string& meta,
                      const std::optional<std::string>& user_meta, Write mode) {
  std::string sql;
  // The row is locked while its version is read, so of two replacements at once the second waits
  // and sees the version the first one wrote. With no row to replace, the update returns nothing
  // and the caller gets a 404.
  if (mode == Write::replace) {
    sql =
        "with old as (select id, version from storage.objects where bucket_id = $1 and name = $2 for update) "
        "update storage.objects o set version = $4, metadata = $5::jsonb, user_metadata = $6::jsonb, "
        "owner = nullif($3, '')::uuid, "
        "owner_id = nullif($3, ''), updated_at = now(), last_accessed_at = now() from old where o.id = old.id "
        "returning o.id, old.version";
  } else if (mode == Write::create_or_replace) {
    sql =
        // Not locked here: the row lock would skip the row this very
        // statement updates. Same snapshot, so this is the replaced version.
        "with old as (select version from storage.objects where bucket_id = $1 and name = $2), "
        "up as (insert into storage.objects (bucket_id, name, owner, owner_id, version, metadata, user_metadata) "
        "values ($1, $2, nullif($3, '')::uuid, nullif($3, ''), $4, $5::jsonb, $6::jsonb) "
        "on conflict (bucket_id, name) do update set version = excluded.version, metadata = excluded.metadata, "
        "user_metadata = excluded.user_metadata, updated_at = now(), last_accessed_at = now() returning id) "
        "select up.id, (select version from old) from up";
  } else {
    // There is no conflict clause, so an existing object raises 23505, which from_pg turns into a
    // 409, and the object keeps its content.
    sql =
        "insert into storage.objects (bucket_id, name, owner, owner_id, version, metadata, user_metadata) "
        "values ($1, $2, nullif($3, '')::uuid, nullif($3, ''), $4, $5::jsonb, $6::jsonb) returning id, null::text";
  }
  auto r = query_as(app, caller, req, sql, {bucket, key, caller.sub, version, meta, user_meta});
  if (!r && connection_lost(r.error())) {
    // The database went away mid-statement: the row may have been committed
    // before it did. The content stays until that can be asked again.
    app.storage.doubt(version);
    return from_pg(r.error());
  }
  // The outcome is known here: either an error from the server or no row written. Nothing points
  // at the new content, so it can go.
  if (!r || r->rows() != 1) {
    app.storage.store.remove(version);
    if (!r) return from_pg(r.error());
    return not_found();
  }
  // The replaced content is removed only after the new row is in. In the other order a failed
  // write would leave the old row without its bytes.
  if (auto old = r->opt(0, 1); old && *old != version) app.storage.store.remove(*old);
  return http::Response::json(200, {{"Id", std::string(r->get(0, 0))}, {"Key", bucket + "/" + key}});
}

namespace {

// POST (create, or replace with x-upsert) and PUT (replace).
http::Response upload(AppContext& app, const http::Request& req, const auth::Caller& caller, std::string_view raw,
                      bool replace_only) {
  // Path, bucket and size limit are settled before the body is read, so a request with a bad name
  // ends before anything is written to the store.
  auto t = resolve(app, raw);
  if (!t) return std::move(t.error());
  std::uint64_t limit = limit_for(app, *t);

  std::string type = header_or(req, "content-type", "");
  bool form = starts_with(to_lower(type), "multipart/form-data");
  // An early refusal by the declared length, to save the transfer. A form gets 64 KiB on top, as
  // its length includes boundaries and headers. A missing or wrong header does no harm: the
  // readers count the bytes that really arrive against the limit.
  if (const std::string* cl = req.header("content-length")) {
    auto declared = parse_int(*cl);
    if (declared && *declared > 0 && static_cast<std::uint64_t>(*declared) > limit + (form ? kFormSlack : 0))
      return too_large(limit);
  }
  if (!req.read_body) return error(500, "InternalError", "The upload was not streamed");

  // The body goes into a writer that has no version yet. It becomes a stored content at commit,
  // after the whole body has been read and accepted.
  auto writer = app.storage.store.begin();
  if (!writer) {
    log::error("storage: " + writer.error());
    return error(500, "InternalError", "Cannot store the object");
  }
  Result<Upload, Refusal> got = Upload{};
  if (form) {
    std::string boundary = param_of(type, "boundary");
    if (boundary.empty() || boundary.size() > 200)
      return error(400, "InvalidRequest", "The multipart form has no boundary");
    got = FormReader(req, boundary).run(*writer, limit);
  } else {
    got = read_raw(req, *writer, limit);
  }
  if (!got) return std::move(got.error().response);

  std::string version = ContentStore::new_version();
  std::uint64_t size = writer->size();
  // The version names the content, so it serves as its entity tag.
  auto committed = writer->commit(app.storage.store, version);
  if (!committed) {
    log::error("storage: " + committed.error());
    return error(500, "InternalError", "Cannot store the object");
  }
  std::string meta = object_metadata_json(version, size, got->content_type, got->cache_control);
  // x-upsert counts only for POST; PUT replaces an existing object whatever the header says.
  // Anything but exactly "true" means create.
  bool upsert = header_or(req, "x-upsert", "false") == "true";
  return record(app, req, caller, t->bucket, t->key, version, meta, got->user_meta,
                replace_only ? Write::replace
                : upsert     ? Write::create_or_replace
                             : Write::create);
}

std::string http_date(std::string_view iso) { return std::string(iso); }

// Sends a stored content, whole or the asked range.
http::Response send_content(AppContext& app, const http::Request& req, const std::string& version, const json& meta,
                            std::string_view updated_at, const std::string& download_name) {
  std::uint64_t size = 0;
  // The size comes from the opened content and not from the row's metadata, so ranges and
  // Content-Range fit the bytes that are sent.
  auto file = app.storage.store.open(version, &size);
  if (!file) return not_found();
  http::Response res;
  res.status = 200;
  res.set("Content-Type", meta.value("mimetype", std::string("application/octet-stream")));
  res.set("Cache-Control", meta.value("cacheControl", std::string("no-cache")));
  if (meta.contains("eTag") && meta["eTag"].is_string()) res.set("ETag", meta["eTag"].get<std::string>());
  res.set("Last-Modified", http_date(updated_at));
  res.set("Accept-Ranges", "bytes");
  // Served as stored, never as what a browser might guess from the bytes.
  res.set("X-Content-Type-Options", "nosniff");
  if (!download_name.empty()) res.set("Content-Disposition", "attachment; filename=\"" + download_name + "\"");
  if (const std::string* range = req.header("range")) {
    // An unusable or multiple range comes back as whole, and the response stays a 200. For
    // "bytes=0-99" of 1000 bytes it becomes a 206 with "bytes 0-99/1000", offset 0 and length 100,
    // the one added because last is inclusive.
    ByteRange br = parse_range(*range, size);
    if (br.kind == ByteRange::unsatisfiable) {
      auto r = error(416, "InvalidRange", "The requested range is not satisfiable");
      r.set("Content-Range", "bytes */" + std::to_string(size));
      return r;
    }
    if (br.kind == ByteRange::part) {
      res.status = 206;
      res.set("Content-Range",
              "bytes " + std::to_string(br.first) + "-" + std::to_string(br.last) + "/" + std::to_string(size));
      file->offset = br.first;
      file->length = br.last - br.first + 1;
    }
  }
  res.file = std::move(file);
  return res;
}

// A safe name for Content-Disposition: the key's last segment, quotes and
// control characters replaced.
std::string download_name(const http::QueryParams& q, const std::string& key) {
  const std::string* d = http::find_param(q, "download");
  // The parameter's presence alone asks for a download. "?download" saves "docs/a.txt" as a.txt,
  // "?download=b.txt" as b.txt; without the parameter the empty name makes send_content leave the
  // header out.
  if (!d) return {};
  std::string name = d->empty() ? key.substr(key.rfind('/') + 1) : *d;
  for (char& c : name)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return name;
}

http::Response download(AppContext& app, const http::Request& req, const auth::Caller& caller, std::string_view raw) {
  auto t = resolve(app, raw);
  if (!t) return std::move(t.error());
  // A row the policies hide gives no result, just like one that does not exist, so both end in the
  // same 404 and the caller learns nothing of hidden objects.
  auto r = run_as(app, caller, req,
                  "select version, coalesce(metadata, '{}'), updated_at from storage.objects "
                  "where bucket_id = $1 and name = $2",
                  {t->bucket, t->key});
  if (!r) return std::move(r.error());
  if (r->rows() != 1) return not_found();
  auto q = http::parse_query(req.query).value_or(http::QueryParams{});
  return send_content(app, req, std::string(r->get(0, 0)), json::parse(r->get(0, 1)), r->get(0, 2),
                      download_name(q, t->key));
}

// The token names one object as "bucket/key" and its end as an absolute time: signed at 1000 for
// 60 seconds, exp is 1060. Nothing is stored, so a single link cannot be called back; it ends at
// exp or when the signing key changes. The caller's right to read must be checked before this is
// called.
std::string sign_link(AppContext& app, const std::string& bucket, const std::string& key, std::int64_t expires_in) {
  std::int64_t now = now_seconds();
  std::string token =
      auth::sign_hs256({{"url", bucket + "/" + key}, {"iat", now}, {"exp", now + expires_in}}, app.storage.signing_key);
  return "/object/sign/" + bucket + "/" + key + "?token=" + token;
}

std::optional<std::int64_t> expires_in_of(const json& body) {
  if (!body.is_object() || !body.contains("expiresIn") || !body["expiresIn"].is_number()) return std::nullopt;
  // Read as a double, so 90.7 is accepted and cut to 90, while 0.5 is refused. The upper bound of
  // ten years, 315360000 seconds, also keeps the cast and the later sum with the current time in
  // range.
  double v = body["expiresIn"].get<double>();
  if (!(v >= 1) || v > 10.0 * 365 * 86400) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

http::Response sign_one(AppContext& app, const http::Request& req, const auth::Caller& caller, std::string_view raw) {
  auto body = read_json_body(req);
  if (!body) return error(400, "InvalidRequest", "Expected a JSON body");
  auto expires = expires_in_of(*body);
  if (!expires) return error(400, "InvalidRequest", "expiresIn must be a positive number of seconds");
  auto t = resolve(app, raw);
  if (!t) return std::move(t.error());
  // The policies are asked here, at signing, as the caller. signed_download does not ask them
  // again, so a link goes on working if the caller loses access before it expires.
  auto r =
      run_as(app, caller, req, "select 1 from storage.objects where bucket_id = $1 and name = $2", {t->bucket, t->key});
  if (!r) return std::move(r.error());
  if (r->rows() != 1) return not_found();
  return http::Response::json(200, {{"signedURL", sign_link(app, t->bucket, t->key, *expires)}});
}

http::Response sign_many(AppContext& app, const http::Request& req, const auth::Caller& caller,
                         const std::string& bucket) {
  auto body = read_json_body(req);
  if (!body) return error(400, "InvalidRequest", "Expected a JSON body");
  auto expires = expires_in_of(*body);
  if (!expires) return error(400, "InvalidRequest", "expiresIn must be a positive number of seconds");
  if (!body->contains("paths") || !(*body)["paths"].is_array() || (*body)["paths"].size() > 1000)
    return error(400, "InvalidRequest", "paths must be a list of at most 1000 object paths");
  if (!valid_bucket(bucket)) return error(400, "InvalidKey", "Invalid bucket name");
  const json& paths = (*body)["paths"];
  json checked = json::array();
  // A bad path becomes an empty string instead of being left out, so the list keeps its length and
  // the order of paths. Row i of the result can then be matched to paths[i]; an empty name finds
  // no object and gets the per-path error.
  for (const auto& p : paths) checked.push_back(p.is_string() && check_key(p.get<std::string>()) ? p : json(""));
  auto r = run_as(app, caller, req,
                  "select p.i, normalize(p.k, NFC), exists (select 1 from storage.objects o "
                  "where o.bucket_id = $1 and o.name = normalize(p.k, NFC)) "
                  "from json_array_elements_text($2::json) with ordinality p(k, i) order by p.i",
                  {bucket, checked.dump()});
  if (!r) return std::move(r.error());
  json out = json::array();
  // Each path gets its own entry, and a missing one does not fail the request. The entry repeats
  // the path as the client wrote it, while the link uses the NFC form, the one signed_download
  // compares with.
  for (int i = 0; i < r->rows(); ++i) {
    json path = paths[static_cast<size_t>(i)];
    if (r->get(i, 2) == "t") {
      out.push_back({{"error", nullptr},
                     {"path", path},
                     {"signedURL", sign_link(app, bucket, std::string(r->get(i, 1)), *expires)}});
    } else {
      out.push_back({{"error", "Either the object does not exist or you do not have access to it"},
                     {"path", path},
                     {"signedURL", nullptr}});
    }
  }
  return http::Response::json(200, out);
}

// A signed link is the permission itself: whoever holds it may read that
// one object until it expires.
http::Response signed_download(AppContext& app, const http::Request& req, std::string_view raw) {
  auto q = http::parse_query(req.query);
  const std::string* token = q ? http::find_param(*q, "token") : nullptr;
  if (!token) return error(400, "InvalidJWT", "The link has no token");
  // The token is verified before the path or the database is looked at, so without a valid link
  // nothing is told about the object.
  auto claims = auth::verify_hs256(*token, app.storage.signing_key, now_seconds());
  if (!claims) {
    bool expired = claims.error() == auth::JwtError::expired;
    return error(400, "InvalidJWT", expired ? "The link has expired" : "The link's signature is invalid");
  }
  auto t = resolve(app, raw);
  if (!t) return std::move(t.error());
  // Without this comparison a valid token for one object would open any other. Both sides are in
  // normalised form: the claim was made from a resolved key, and t->key has been through resolve
  // too.
  if (!claims->contains("url") || (*claims)["url"] != t->bucket + "/" + t->key)
    return error(400, "InvalidJWT", "The link is for another object");
  // There is no caller on this route, so the row is read outside the policies; the verified token
  // stands in for them.
  auto r = run_plain(app,
                     "select version, coalesce(metadata, '{}'), updated_at from storage.objects "
                     "where bucket_id = $1 and name = $2",
                     {t->bucket, t->key});
  if (!r) return std::move(r.error());
  if (r->rows() != 1) return not_found();
  return send_content(app, req, std::string(r->get(0, 0)), json::parse(r->get(0, 1)), r->get(0, 2),
                      download_name(*q, t->key));
}

http::Response info(AppContext& app, const http::Request& req, const auth::Caller& caller, std::string_view raw) {
  auto t = resolve(app, raw);
  if (!t) return std::move(t.error());
  // PostgreSQL builds the whole answer as one JSON text, which is sent on unparsed. Size, type and
  // tag come from the metadata that object_metadata_json wrote, and user_metadata goes out under
  // the name metadata.
  auto r = run_as(app, caller, req,
                  "select json_build_object('id', id, 'version', version, 'name', name, 'bucket_id', bucket_id, "
                  "'size', (metadata->>'size')::bigint, 'content_type', metadata->>'mimetype', "
                  "'cache_control', metadata->>'cacheControl', 'etag', metadata->>'eTag', "
                  "'metadata', coalesce(user_metadata, '{}'), 'last_modified', updated_at, "
                  "'created_at', created_at)::text from storage.objects where bucket_id = $1 and name = $2",
                  {t->bucket, t->key});
  if (!r) return std::move(r.error());
  if (r->rows() != 1) return not_found();
  return http::Response::raw_json(200, std::string(r->get(0, 0)));
}

http::Response remove(AppContext& app, const http::Request& req, const auth::Caller& caller,
                      const std::string& bucket) {
  auto body = read_json_body(req);
  if (!body || !body->contains("prefixes") || !(*body)["prefixes"].is_array() || (*body)["prefixes"].size() > 1000)
    return error(400, "InvalidRequest", "prefixes must be a list of at most 1000 object paths");
  if (!valid_bucket(bucket)) return error(400, "InvalidKey", "Invalid bucket name");
  // Paths that are not strings or fail check_key are passed over: they cannot name a stored
  // object, and the rest of the batch still goes through.
  json keys = json::array();
  for (const auto& p : (*body)["prefixes"])
    if (p.is_string() && check_key(p.get<std::string>())) keys.push_back(p);
  // The first column is the answer to the client, the second the versions whose contents are now
  // free. Only rows that the policies let the caller delete appear in either, so the answer may
  // list fewer objects than were asked for, and none at all is still a 200.
  auto r = run_as(app, caller, req,
                  "with gone as (delete from storage.objects where bucket_id = $1 and name in "
                  "(select normalize(k, NFC) from json_array_elements_text($2::json) k) "
                  "returning id, name, bucket_id, owner, version, metadata, created_at, updated_at, "
                  "last_accessed_at) "
                  "select coalesce(json_agg(json_build_object('id', id, 'name', name, 'bucket_id', bucket_id, "
                  "'owner', owner, 'metadata', metadata, 'created_at', created_at, 'updated_at', updated_at, "
                  "'last_accessed_at', last_accessed_at)), '[]')::text, "
                  "coalesce(json_agg(version), '[]')::text from gone",
                  {bucket, keys.dump()});
  if (!r) return std::move(r.error());
  // Contents go after the rows. If the process stopped in between, contents without a row would be
  // left, which is milder than rows without contents. A null version has no content to remove.
  for (const auto& v : json::parse(r->get(0, 1)))
    if (v.is_string()) app.storage.store.remove(v.get<std::string>());
  return http::Response::raw_json(200, std::string(r->get(0, 0)));
}

http::Response list(AppContext& app, const http::Request& req, const auth::Caller& caller, const std::string& bucket) {
  auto body = read_json_body(req);
  if (!body || !body->is_object()) return error(400, "InvalidRequest", "Expected a JSON body");
  if (!valid_bucket(bucket)) return error(400, "InvalidKey", "Invalid bucket name");
  // Trailing slashes are taken off for check_key, which refuses an empty last segment, and one is
  // put back, so "docs" and "docs/" list the same folder. The slash also keeps "docs" from
  // matching "docs2/a". An empty prefix lists the top of the bucket.
  std::string prefix = body->value("prefix", std::string());
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (!prefix.empty()) {
    auto k = check_key(prefix);
    if (!k) return error(400, "InvalidKey", k.error());
    prefix += '/';
  }
  // A missing or non-integer value falls back to the default, and one out of range is clamped
  // rather than refused: a limit of 5000 becomes 1000, -1 becomes 0.
  auto num = [&](const char* name, std::int64_t dflt, std::int64_t max) {
    if (!body->contains(name) || !(*body)[name].is_number_integer()) return dflt;
    return std::clamp((*body)[name].get<std::int64_t>(), std::int64_t{0}, max);
  };
  std::int64_t limit = num("limit", 100, 1000), offset = num("offset", 0, 1LL << 40);
  // Column and direction are pasted into the SQL, as they cannot be bound as parameters. They may
  // only take the fixed words below; anything else a client sends leaves the default in place.
  std::string column = "name", order = "asc";
  if (body->contains("sortBy") && (*body)["sortBy"].is_object()) {
    std::string c = (*body)["sortBy"].value("column", std::string("name"));
    std::string o = to_lower((*body)["sortBy"].value("order", std::string("asc")));
    if (c == "created_at" || c == "updated_at" || c == "last_accessed_at") column = c;
    if (o == "desc") order = "desc";
  }
  // The search is a case-blind match on entry names, not on whole keys. With prefix "docs/" and
  // the objects docs/a.txt, docs/x/1 and docs/x/2, the entries are a.txt with its id and a single
  // x with a null id, which marks a folder. Folders have null dates too, so "nulls first" puts
  // them ahead when sorting by date. The order appears twice: inside for limit and offset, outside
  // for the aggregate.
  std::string search = body->value("search", std::string());
  // Entries one level below the prefix: objects, and folders for deeper keys.
  std::string sql =
      "with lvl as (select substr(name, length($2) + 1) as rest, id, updated_at, created_at, last_accessed_at, "
      "metadata, user_metadata from storage.objects where bucket_id = $1 and starts_with(name, $2)), "
      "entries as (select distinct split_part(rest, '/', 1) as name, null::uuid as id, null::timestamptz as "
      "updated_at, null::timestamptz as created_at, null::timestamptz as last_accessed_at, null::jsonb as metadata, "
      "null::jsonb as user_metadata from lvl where strpos(rest, '/') > 0 "
      "union all select rest, id, updated_at, created_at, last_accessed_at, metadata, user_metadata from lvl "
      "where strpos(rest, '/') = 0) "
      "select coalesce(json_agg(e order by " +
      column + " " + order + " nulls first, name collate \"C\" " + order +
      "), '[]')::text from (select * from entries where $3 = '' or strpos(lower(name), lower($3)) > 0 "
      "order by " +
      column + " " + order + " nulls first, name collate \"C\" " + order + " limit $4 offset $5) e";
  auto r = run_as(
      app, caller, req, sql,
      {bucket, prefix.empty() ? "" : std::string(prefix), search, std::to_string(limit), std::to_string(offset)});
  if (!r) return std::move(r.error());
  return http::Response::raw_json(200, std::string(r->get(0, 0)));
}

struct MoveArgs {
  std::string from_bucket, to_bucket, from, to;
};

// Shared by move and copy. The keys are checked here but not normalised, so the statements of both
// wrap them in normalize. Without a destinationBucket the target stays in the source bucket.
Result<MoveArgs, http::Response> move_args(const http::Request& req) {
  auto body = read_json_body(req);
  if (!body || !body->is_object()) return fail(error(400, "InvalidRequest", "Expected a JSON body"));
  MoveArgs a{body->value("bucketId", std::string()), "", body->value("sourceKey", std::string()),
             body->value("destinationKey", std::string())};
  a.to_bucket = body->contains("destinationBucket") && (*body)["destinationBucket"].is_string()
                    ? (*body)["destinationBucket"].get<std::string>()
                    : a.from_bucket;
  if (!valid_bucket(a.from_bucket) || !valid_bucket(a.to_bucket))
    return fail(error(400, "InvalidKey", "Invalid bucket name"));
  for (std::string* k : {&a.from, &a.to}) {
    auto c = check_key(*k);
    if (!c) return fail(error(400, "InvalidKey", c.error()));
  }
  return a;
}

http::Response move(AppContext& app, const http::Request& req, const auth::Caller& caller) {
  auto a = move_args(req);
  if (!a) return std::move(a.error());
  // Only the row changes: the version stays, so the content is neither copied nor renamed, however
  // large it is. A name already taken ends in a 409 through the unique key, and a target bucket
  // that does not exist in a 404.
  auto r = run_as(app, caller, req,
                  "update storage.objects set bucket_id = $3, name = normalize($4::text, NFC), updated_at = now() "
                  "where bucket_id = $1 and name = normalize($2::text, NFC) returning id",
                  {a->from_bucket, a->from, a->to_bucket, a->to});
  if (!r) return std::move(r.error());
  if (r->rows() != 1) return not_found();
  return http::Response::json(200, {{"message", "Successfully moved"}});
}

http::Response copy(AppContext& app, const http::Request& req, const auth::Caller& caller) {
  auto a = move_args(req);
  if (!a) return std::move(a.error());
  auto src = run_as(app, caller, req,
                    "select version from storage.objects where bucket_id = $1 and name = normalize($2::text, NFC)",
                    {a->from_bucket, a->from});
  if (!src) return std::move(src.error());
  if (src->rows() != 1) return not_found();
  // Contents are never rewritten in place, so a copy is a second link.
  std::string version = ContentStore::new_version();
  // The link is made before the row that will name it. The copy has a version of its own, so
  // deleting or replacing one of the two objects leaves the other one's content alone.
  if (!app.storage.store.link(std::string(src->get(0, 0)), version)) return not_found();
  // Metadata is taken from the source row inside the statement, while the owner becomes the
  // caller. If the source has vanished since it was read above, nothing is inserted and the answer
  // is a 404. An existing target is not overwritten but gives a 409.
  auto r = run_as(app, caller, req,
                  "insert into storage.objects (bucket_id, name, owner, owner_id, version, metadata, user_metadata) "
                  "select $3, normalize($4::text, NFC), nullif($5, '')::uuid, nullif($5, ''), $6, metadata, "
                  "user_metadata from storage.objects where bucket_id = $1 and name = normalize($2::text, NFC) "
                  "returning id, name",
                  {a->from_bucket, a->from, a->to_bucket, a->to, caller.sub, version});
  if (!r || r->rows() != 1) {
    app.storage.store.remove(version);
    if (!r) return std::move(r.error());
    return not_found();
  }
  return http::Response::json(
      200, {{"Id", std::string(r->get(0, 0))}, {"Key", a->to_bucket + "/" + std::string(r->get(0, 1))}});
}

http::Response identity_error(auth::IdentityError e) {
  switch (e) {
    case auth::IdentityError::no_api_key: return error(401, "Unauthorized", "No API key found in request");
    case auth::IdentityError::invalid_api_key: return error(401, "Unauthorized", "Invalid API key");
    case auth::IdentityError::expired_token: return error(401, "InvalidJWT", "jwt expired");
    default: return error(401, "InvalidJWT", "invalid signature");
  }
}

}  // namespace

// Called from request handling while take_doubts may run on another thread, hence the mutex around
// the list.
void Service::doubt(std::string version) {
  std::lock_guard lock(doubts_mutex);
  doubts.push_back(std::move(version));
}

// Empties the list as it hands it over, so a version is given out once. A caller that cannot
// settle one has to put it back with doubt.
std::vector<std::string> Service::take_doubts() {
  std::lock_guard lock(doubts_mutex);
  return std::exchange(doubts, {});
}

// The same key must survive restarts, since links signed with another key stop verifying. Mode
// 0600 keeps the file readable to the gateway's own user alone.
Result<std::string, std::string> load_or_create_signing_key(const fs::path& file) {
  if (auto text = read_file(file)) {
    std::string key(trim(*text));
    // A key that is too short is reported and not replaced, because writing a new one unasked
    // would end every link signed so far.
    if (key.size() >= 32) return key;
    return fail("unreadable " + file.string() + "; remove it to make a new key (signed links end)");
  }
  std::string key = crypto::random_token(48);
  if (!write_file_atomic(file, key + "\n", 0600)) return fail("cannot write " + file.string());
  return key;
}

// sub is the path behind the storage prefix, still percent-encoded. The order of the tests
// matters: the fixed words such as "sign/", "list/" and "info/" are tried before the rest is read
// as a bucket and key, so for those methods they hide a bucket of the same name.
http::Response handle(AppContext& app, const http::Request& req, std::string_view sub) {
  const std::string& m = req.method;
  bool read = m == "GET" || m == "HEAD";
  // Comes before identify because a signed link carries its own permission and is opened without
  // an API key. All other routes need a caller.
  if (read && starts_with(sub, "object/sign/")) return signed_download(app, req, sub.substr(12));
  auto caller = auth::identify(req, app.keys, now_seconds(), &app.tokens);
  if (!caller) return identity_error(caller.error());
  if (sub == "upload/resumable") return resumable(app, req, *caller, "");
  if (starts_with(sub, "upload/resumable/")) return resumable(app, req, *caller, sub.substr(17));

  if (!starts_with(sub, "object/")) return error(404, "not_found", "Not found");
  std::string_view rest = sub.substr(7);
  if (m == "POST" && starts_with(rest, "sign/")) {
    // A slash tells the two forms apart: "sign/photos" signs the paths listed in the body,
    // "sign/photos/a.png" signs that one object.
    std::string_view target = rest.substr(5);
    if (target.find('/') == std::string_view::npos) return sign_many(app, req, *caller, std::string(target));
    return sign_one(app, req, *caller, target);
  }
  if (m == "POST" && starts_with(rest, "list/")) return list(app, req, *caller, std::string(rest.substr(5)));
  if (m == "POST" && rest == "move") return move(app, req, *caller);
  if (m == "POST" && rest == "copy") return copy(app, req, *caller);
  if (read && starts_with(rest, "info/")) {
    std::string_view target = rest.substr(5);
    if (starts_with(target, "authenticated/")) target.remove_prefix(14);
    return info(app, req, *caller, target);
  }
  if (read) {
    // "authenticated/" is an optional prefix: with or without it the caller's policies decide.
    if (starts_with(rest, "authenticated/")) rest.remove_prefix(14);
    return download(app, req, *caller, rest);
  }
  if (m == "DELETE") {
    // A bare bucket name takes the keys from the body. With a key in the path, the request is
    // rewritten below as a list of one.
    if (rest.find('/') == std::string_view::npos) return remove(app, req, *caller, std::string(rest));
    auto bk = split_bucket_key(rest);
    if (!bk) return error(400, "InvalidKey", bk.error());
    // Works on a copy, as req is const. read_body is cleared so that read_json_body sees just the
    // body made here, with the key already decoded; the answer is then a list, as for the bulk
    // form.
    http::Request one = req;
    one.read_body = nullptr;
    one.body = json{{"prefixes", {bk->key}}}.dump();
    return remove(app, one, *caller, bk->bucket);
  }
  if (m == "POST" || m == "PUT") return upload(app, req, *caller, rest, m == "PUT");
  return error(405, "MethodNotAllowed", "Method not allowed");
}

}  // namespace kelvoria::gateway::storage
