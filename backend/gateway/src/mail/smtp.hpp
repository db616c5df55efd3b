#pragma once
#include <string>

namespace kelvoria::gateway::mail {

// Plain SMTP to a relay (no TLS, no login): enough for a local relay or a
// test sink. Returns an empty string on success, else what went wrong.
std::string smtp_send(const std::string& host, unsigned short port, const std::string& from, const std::string& to,
                      const std::string& data);

}  // namespace kelvoria::gateway::mail
