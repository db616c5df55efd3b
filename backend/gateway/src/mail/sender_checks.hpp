#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "mail/resolver.hpp"

namespace kelvoria::gateway::mail {

enum class Check { pass, fail, temp_error };

// SPF for the envelope sender's domain (the HELO name for an empty sender).
Check check_spf(const Resolver& dns, const std::string& client_ip, const std::string& helo,
                const std::string& mail_from);

// DKIM over the whole message as received. The domains (d=) of the
// signatures that verify and cover the whole body; a signature limited to
// part of the body (l=) does not count, since anything could follow that part.
struct DkimResult {
  Check check = Check::fail;
  std::vector<std::string> domains;
};
DkimResult check_dkim(const Resolver& dns, std::string_view message);

// Same organisation, roughly: one domain equals the other or lies under it.
bool domains_aligned(std::string_view a, std::string_view b);

std::string domain_of(std::string_view address);

}  // namespace kelvoria::gateway::mail
