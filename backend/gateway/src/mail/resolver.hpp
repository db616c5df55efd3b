#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvoria/result.hpp"

namespace kelvoria::gateway::mail {

enum class DnsType { txt, a, aaaa, mx, ptr };

struct DnsAnswer {
  enum class Status { ok, no_such_name, no_data, temp_fail };
  Status status = Status::no_such_name;
  // As text: TXT strings joined, addresses in dotted or colon form, MX and
  // PTR as host names.
  std::vector<std::string> records;
};

// Where the sender checks get their DNS answers. The system resolver in
// production; a fixed zone locally and in tests, so nothing goes to the network.
using Resolver = std::function<DnsAnswer(std::string_view name, DnsType type)>;

// Fixed answers keyed by lower-case name and type; anything else does not exist.
using Zone = std::map<std::pair<std::string, DnsType>, std::vector<std::string>>;
Resolver zone_resolver(Zone zone);

// A zone from a JSON file: {"name": {"TXT": ["..."], "A": ["127.0.0.1"]}, ...}.
Result<Zone, std::string> load_zone(const std::filesystem::path& file);

Resolver system_resolver();

}  // namespace kelvoria::gateway::mail
