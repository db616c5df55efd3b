/*
 * Provides two interchangeable sources of DNS answers behind the Resolver callable: a fixed zone
 * held in memory, which load_zone can read from a JSON file, and the system's resolver. Both tell
 * a name that does not exist from a name without records of the asked type. The system one also
 * reports temp_fail, when no definite answer could be had.
 */
#include "mail/resolver.hpp"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <array>
#include <nlohmann/json.hpp>

#include "util/files.hpp"
#include "util/strings.hpp"

namespace kelvoria::gateway::mail {

namespace {
// Brings names to one form for comparison: "Example.COM." and "example.com" become the same key.
std::string lower_name(std::string_view name) {
  std::string s(name);
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::optional<DnsType> type_named(const std::string& t) {
  if (t == "TXT") return DnsType::txt;
  if (t == "A") return DnsType::a;
  if (t == "AAAA") return DnsType::aaaa;
  if (t == "MX") return DnsType::mx;
  if (t == "PTR") return DnsType::ptr;
  return std::nullopt;
}
}  // namespace

Resolver zone_resolver(Zone zone) {
  Zone lowered;
  // Names that differ only in case or final dots share a key, and the one met later replaces the
  // earlier.
  for (auto& [key, records] : zone) lowered[{lower_name(key.first), key.second}] = std::move(records);
  return [zone = std::move(lowered)](std::string_view name, DnsType type) {
    std::string n = lower_name(name);
    auto it = zone.find({n, type});
    if (it != zone.end()) return DnsAnswer{DnsAnswer::Status::ok, it->second};
    // The name may exist under another type: with only a TXT entry, asking for MX gives no_data
    // and not no_such_name.
    for (const auto& [key, records] : zone)
      if (key.first == n) return DnsAnswer{DnsAnswer::Status::no_data, {}};
    return DnsAnswer{DnsAnswer::Status::no_such_name, {}};
  };
}

Result<Zone, std::string> load_zone(const std::filesystem::path& file) {
  auto text = read_file(file);
  if (!text) return fail("cannot read " + file.string());
  // With exceptions off, broken JSON gives a discarded value, which the object test below rejects
  // too.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return fail(file.string() + " is not a JSON object of names");
  Zone zone;
  for (auto& [name, types] : j.items()) {
    if (!types.is_object()) return fail(file.string() + ": " + name + " is not an object of record types");
    for (auto& [t, records] : types.items()) {
      auto type = type_named(t);
      if (!type || !records.is_array()) return fail(file.string() + ": bad records " + t + " of " + name);
      auto& out = zone[{name, *type}];
      // Entries that are not strings are skipped, while an unknown type or a non-array fails the
      // whole file.
      for (auto& r : records)
        if (r.is_string()) out.push_back(r.get<std::string>());
    }
  }
  return zone;
}

Resolver system_resolver() {
  return [](std::string_view name, DnsType type) {
    int qtype = type == DnsType::txt    ? ns_t_txt
                : type == DnsType::a    ? ns_t_a
                : type == DnsType::aaaa ? ns_t_aaaa
                : type == DnsType::mx   ? ns_t_mx
                                        : ns_t_ptr;
    // Each call has its own resolver state, so lookups from several threads share none.
    struct __res_state state {};
    if (res_ninit(&state) != 0) return DnsAnswer{DnsAnswer::Status::temp_fail, {}};
    std::array<unsigned char, 8192> buf{};
    // The view need not end in NUL, which the C interface requires.
    std::string qname(name);
    int len = res_nquery(&state, qname.c_str(), ns_c_in, qtype, buf.data(), static_cast<int>(buf.size()));
    // Read before res_nclose, which tears down the state holding it.
    int herr = state.res_h_errno;
    res_nclose(&state);
    if (len < 0) {
      if (herr == HOST_NOT_FOUND) return DnsAnswer{DnsAnswer::Status::no_such_name, {}};
      if (herr == NO_DATA) return DnsAnswer{DnsAnswer::Status::no_data, {}};
      return DnsAnswer{DnsAnswer::Status::temp_fail, {}};
    }
    ns_msg msg;
    if (ns_initparse(buf.data(), len, &msg) != 0) return DnsAnswer{DnsAnswer::Status::temp_fail, {}};
    DnsAnswer out{DnsAnswer::Status::ok, {}};
    for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
      ns_rr rr;
      // Answers can include other types, such as the CNAME records leading to the name; those are
      // passed over.
      if (ns_parserr(&msg, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != qtype) continue;
      const unsigned char* d = ns_rr_rdata(rr);
      size_t n = ns_rr_rdlen(rr);
      if (type == DnsType::txt) {
        std::string joined;
        // TXT data is a row of strings, each after a length byte: 3 "abc" 2 "de" joins to "abcde".
        // A length running past the record ends the loop.
        for (size_t at = 0; at < n;) {
          size_t piece = d[at];
          if (at + 1 + piece > n) break;
          joined.append(reinterpret_cast<const char*>(d + at + 1), piece);
          at += 1 + piece;
        }
        out.records.push_back(std::move(joined));
      } else if (type == DnsType::a || type == DnsType::aaaa) {
        char text[INET6_ADDRSTRLEN] = {};
        // inet_ntop reads 4 or 16 bytes without knowing the record's length, so that is checked
        // first.
        if ((type == DnsType::a && n == 4) || (type == DnsType::aaaa && n == 16))
          if (inet_ntop(type == DnsType::a ? AF_INET : AF_INET6, d, text, sizeof text)) out.records.push_back(text);
      } else {
        char host[NS_MAXDNAME];
        // MX data starts with a two-byte preference; it is skipped, so callers get host names
        // without their priority.
        const unsigned char* at = type == DnsType::mx ? d + 2 : d;
        if (type == DnsType::mx && n < 2) continue;
        // Names may point back into earlier parts of the reply, so the whole message is passed and
        // not just this record.
        if (ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), at, host, sizeof host) >= 0)
          out.records.push_back(host);
      }
    }
    // Records were there but none was usable, which callers see as no_data.
    if (out.records.empty()) out.status = DnsAnswer::Status::no_data;
    return out;
  };
}

}  // namespace kelvoria::gateway::mail
