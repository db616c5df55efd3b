/*
 * Builds the gateway's settings from three layers: the defaults in Config, then environment
 * variables, then command-line flags, each overwriting the one before. Values are checked as they
 * are read, and the first bad one ends parsing with a message for the user. Checks and adjustments
 * that depend on the final value, such as the required data directory and the worker limit, come
 * after both layers.
 */
#include "config.hpp"

#include <cstdlib>

#include "http/cors.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway {

std::string Config::base_url() const {
  std::string h = host == "0.0.0.0" || host.empty() ? "127.0.0.1" : host;
  return "http://" + h + ":" + std::to_string(port);
}

// Also appended to errors about missing values and unknown options. The defaults quoted here are
// plain text and have to be kept in step with config.hpp by hand.
std::string usage() {
  return "usage: kelvoria-backend --data-dir DIR [options]\n"
         "  --port N                 HTTP port (default 54321)\n"
         "  --host ADDR              listen address (default 127.0.0.1)\n"
         "  --publishable-key KEY    public client key (env KELVORIA_PUBLISHABLE_KEY)\n"
         "  --cors-origins A,B       allowed browser origins (env KELVORIA_CORS_ORIGINS)\n"
         "  --site-url URL           where mail links lead by default (env KELVORIA_SITE_URL)\n"
         "  --smtp-host HOST         relay mail through this SMTP server (env KELVORIA_SMTP_HOST)\n"
         "  --smtp-port N            relay port (default 25; env KELVORIA_SMTP_PORT)\n"
         "  --mail-from ADDR         sender of mail (env KELVORIA_MAIL_FROM)\n"
         "  --bootstrap-dir DIR      SQL applied on every start\n"
         "  --migrations-dir DIR     migrations applied once each\n"
         "  --jwt-expiry SECONDS     access token lifetime (default 3600)\n"
         "  --workers N              request workers and database connections (default 4)\n"
         "  --storage-max-bytes N    largest object stored (default 1073741824)\n"
         "  --intake-port N          SMTP port of the mail intake, 0 for none (default 54325 locally, else none;\n"
         "                           env KELVORIA_INTAKE_PORT)\n"
         "  --intake-host ADDR       listen address of the mail intake (default 127.0.0.1)\n"
         "  --capture-address ADDR   the address mail is captured at (env KELVORIA_CAPTURE_ADDRESS)\n"
         "  --intake-max-bytes N     largest message taken (default 26214400)\n"
         "  --mail-dns-zone FILE     fixed DNS answers for SPF and DKIM, as JSON (env KELVORIA_MAIL_DNS_ZONE)\n";
}

namespace {
// The range is checked before callers narrow to unsigned short, where 65536 would wrap to 0. Zero
// passes because the mail intake uses it to mean off.
std::optional<int> parse_port(const std::string& s) {
  auto n = parse_int(s);
  if (!n || *n < 0 || *n > 65535) return std::nullopt;
  return static_cast<int>(*n);
}

std::vector<std::string> parse_origins(const std::string& s) {
  std::vector<std::string> out;
  for (auto& part : split(s, ',')) {
    auto o = http::normalize_origin(part);
    // Entries that normalize to nothing are dropped, so a stray comma adds no empty origin.
    if (!o.empty()) out.push_back(o);
  }
  return out;
}
}  // namespace

Result<Config, std::string> parse_config(int argc, char** argv) {
  Config c;
  // A variable that is set but empty counts as unset, which leaves the default in place.
  auto env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
  };
  if (auto v = env("KELVORIA_PUBLISHABLE_KEY")) c.publishable_key = *v;
  // The given list replaces the default origins; it does not extend them.
  if (auto v = env("KELVORIA_CORS_ORIGINS")) c.cors_origins = parse_origins(*v);
  if (auto v = env("KELVORIA_SITE_URL")) c.site_url = *v;
  if (auto v = env("KELVORIA_SMTP_HOST")) c.smtp_host = *v;
  if (auto v = env("KELVORIA_SMTP_PORT")) {
    auto p = parse_port(*v);
    // A malformed port in the environment fails here, even if a flag further on would have
    // replaced it.
    if (!p) return fail(std::string("KELVORIA_SMTP_PORT is not a port number"));
    c.smtp_port = static_cast<unsigned short>(*p);
  }
  if (auto v = env("KELVORIA_MAIL_FROM")) c.mail_from = *v;
  if (auto v = env("KELVORIA_INTAKE_PORT")) {
    auto p = parse_port(*v);
    if (!p) return fail(std::string("KELVORIA_INTAKE_PORT is not a port number"));
    c.intake_port = static_cast<unsigned short>(*p);
  }
  if (auto v = env("KELVORIA_CAPTURE_ADDRESS")) c.capture_address = *v;
  if (auto v = env("KELVORIA_MAIL_DNS_ZONE")) c.mail_dns_zone = *v;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Tested before a value is looked for, since this is the one option that takes none.
    if (arg == "--help" || arg == "-h") return fail(usage());
    std::string value;
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else {
      if (i + 1 >= argc) return fail("missing value for " + arg + "\n" + usage());
      // Advancing i consumes the value, so the loop does not read it as the next option.
      value = argv[++i];
    }
    if (arg == "--data-dir") c.data_dir = value;
    else if (arg == "--port" || arg == "--smtp-port") {
      auto p = parse_port(value);
      if (!p) return fail(arg + " expects a port number");
      (arg == "--port" ? c.port : c.smtp_port) = static_cast<unsigned short>(*p);
    } else if (arg == "--intake-port") {
      auto p = parse_port(value);
      if (!p) return fail(arg + " expects a port number");
      // An explicit 0 is stored as a value, which keeps "off" distinct from "not given".
      c.intake_port = static_cast<unsigned short>(*p);
    } else if (arg == "--intake-host") c.intake_host = value;
    else if (arg == "--capture-address") c.capture_address = value;
    else if (arg == "--mail-dns-zone") c.mail_dns_zone = value;
    else if (arg == "--intake-max-bytes") {
      auto n = parse_int(value);
      // The lower bound also keeps negative numbers from turning into huge unsigned limits in the
      // cast.
      if (!n || *n < 1024) return fail(arg + " expects a number of at least 1024");
      c.intake_max_bytes = static_cast<std::uint64_t>(*n);
    } else if (arg == "--host") c.host = value;
    else if (arg == "--publishable-key") c.publishable_key = value;
    else if (arg == "--cors-origins") c.cors_origins = parse_origins(value);
    else if (arg == "--site-url") c.site_url = value;
    else if (arg == "--smtp-host") c.smtp_host = value;
    else if (arg == "--mail-from") c.mail_from = value;
    else if (arg == "--bootstrap-dir") c.bootstrap_dir = value;
    else if (arg == "--migrations-dir") c.migrations_dir = value;
    else if (arg == "--jwt-expiry" || arg == "--workers") {
      auto n = parse_int(value);
      // Both options share this range, which fits an int, so the cast keeps the value exact.
      if (!n || *n < 1 || *n > 1000000) return fail(arg + " expects a positive number");
      (arg == "--workers" ? c.workers : c.jwt_expiry_seconds) = static_cast<int>(*n);
    } else if (arg == "--storage-max-bytes") {
      auto n = parse_int(value);
      if (!n || *n < 1) return fail(arg + " expects a positive number");
      c.storage_max_bytes = static_cast<std::uint64_t>(*n);
    } else {
      return fail("unknown option " + arg + "\n" + usage());
    }
  }
  // Checked after the loop because the flag may stand anywhere, and no environment variable
  // supplies it.
  if (c.data_dir.empty()) return fail("--data-dir is required\n" + usage());
  // An empty --smtp-host= cancels a relay set in the environment. Without the reset the optional
  // would still hold a value and local_mode() would be false.
  if (c.smtp_host && c.smtp_host->empty()) c.smtp_host.reset();
  // Larger requests are lowered without an error: 200 becomes 64.
  if (c.workers > 64) c.workers = 64;
  // Resolved against the current directory now, so a later change of directory has no effect.
  // Normalizing works on the text alone: "./a/../db" started in /srv becomes /srv/db, and symbolic
  // links are not followed.
  c.data_dir = std::filesystem::absolute(c.data_dir).lexically_normal();
  while (!c.site_url.empty() && c.site_url.back() == '/') c.site_url.pop_back();
  return c;
}

}  // namespace kelvoria::gateway
