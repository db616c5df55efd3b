/*
 * Judges who a message really comes from: check_spf tests the client address against the envelope
 * sender's policy, and check_dkim verifies the signatures and collects the domains behind the good
 * ones. Both libraries are led away from their own DNS and back to the caller's Resolver by
 * callbacks, which reach it through a hook or a user context pointer, so it must outlive the call.
 * The library objects are created and freed within a single check. A DNS failure that may pass is
 * reported as temp_error, apart from a definite fail. domain_of and domains_aligned work on names
 * in lower case without trailing dots.
 */
#include "mail/sender_checks.hpp"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstring>
#include <memory>

// The header spells C's boolean as _Bool, which C++ does not know.
#define _Bool bool
extern "C" {
#include <opendkim/dkim.h>
#include <spf2/spf.h>
#include <spf2/spf_dns.h>
#include <spf2/spf_dns_rr.h>
}
#undef _Bool

namespace kelvoria::gateway::mail {

namespace {

// Changes ASCII letters only, whatever the locale, and drops trailing dots, so "Example.COM." and
// "example.com" compare equal.
std::string lower(std::string_view v) {
  std::string s(v);
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// --- SPF: a DNS layer of the library that asks our resolver -------------------------------------

// What the layer asks and whether any answer was a temporary failure, which
// the library would otherwise count as no record at all.
struct SpfHook {
  // Borrowed from the caller of check_spf.
  const Resolver* dns;
  // Once set it stays set, so one failed lookup among several is still seen when the query ends.
  bool temp_fail = false;
};

// Called back from inside the SPF query, possibly many times for one policy. It turns the
// resolver's text records into the library's own record form, and the library takes over the
// returned record.
SPF_dns_rr_t* spf_lookup(SPF_dns_server_t* server, const char* domain, ns_type rr_type, int /*should_cache*/) {
  auto* hook = static_cast<SpfHook*>(server->hook);
  const Resolver* dns = hook->dns;
  DnsType type;
  switch (rr_type) {
    case ns_t_txt:
    // The obsolete type is mapped only so that type has a value; it is answered after the switch,
    // before any lookup.
    case ns_t_spf: type = DnsType::txt; break;
    case ns_t_a: type = DnsType::a; break;
    case ns_t_aaaa: type = DnsType::aaaa; break;
    case ns_t_mx: type = DnsType::mx; break;
    case ns_t_ptr: type = DnsType::ptr; break;
    default: return SPF_dns_rr_new_init(server, domain, rr_type, 0, NO_DATA);
  }
  // The SPF record type (99) is obsolete; only TXT records hold policies.
  if (rr_type == ns_t_spf) return SPF_dns_rr_new_init(server, domain, rr_type, 0, NO_DATA);
  DnsAnswer answer = (*dns)(domain ? domain : "", type);
  if (answer.status == DnsAnswer::Status::temp_fail) hook->temp_fail = true;
  SPF_dns_stat_t herrno = answer.status == DnsAnswer::Status::ok             ? NETDB_SUCCESS
                          : answer.status == DnsAnswer::Status::no_such_name ? HOST_NOT_FOUND
                          : answer.status == DnsAnswer::Status::no_data      ? NO_DATA
                                                                             : TRY_AGAIN;
  SPF_dns_rr_t* rr = SPF_dns_rr_new_init(server, domain, rr_type, 60, herrno);
  // Null means the allocation failed. For a failed lookup the status is the whole answer and there
  // are no records to copy.
  if (!rr || herrno != NETDB_SUCCESS) return rr;
  int n = 0;
  for (const auto& rec : answer.records) {
    if (type == DnsType::a) {
      in_addr a{};
      if (inet_pton(AF_INET, rec.c_str(), &a) != 1) continue;
      if (SPF_dns_rr_buf_realloc(rr, n, sizeof a) != SPF_E_SUCCESS) break;
      rr->rr[n]->a = a;
    } else if (type == DnsType::aaaa) {
      in6_addr a{};
      if (inet_pton(AF_INET6, rec.c_str(), &a) != 1) continue;
      if (SPF_dns_rr_buf_realloc(rr, n, sizeof a) != SPF_E_SUCCESS) break;
      rr->rr[n]->aaaa = a;
    } else {
      // One byte more for the terminating zero. MX and PTR names go in through txt as well, since
      // the text members of the library's union start at the same place.
      if (SPF_dns_rr_buf_realloc(rr, n, rec.size() + 1) != SPF_E_SUCCESS) break;
      std::memcpy(rr->rr[n]->txt, rec.c_str(), rec.size() + 1);
    }
    ++n;
  }
  rr->num_rr = n;
  // Success without a usable record becomes NO_DATA: the name exists but has nothing of this type.
  if (n == 0) rr->herrno = NO_DATA;
  return rr;
}

// The layer is a local variable of check_spf, so there is nothing to free here.
void spf_destroy(SPF_dns_server_t*) {}

// --- DKIM: keys come from our resolver --------------------------------------------------------

DKIM_CBSTAT dkim_key_lookup(DKIM* dkim, DKIM_SIGINFO* sig, u_char* buf, size_t buflen) {
  // The pointer that check_dkim stored with dkim_set_user_context.
  const auto* dns = static_cast<const Resolver*>(dkim_get_user_context(dkim));
  const char* selector = reinterpret_cast<const char*>(dkim_sig_getselector(sig));
  const char* domain = reinterpret_cast<const char*>(dkim_sig_getdomain(sig));
  if (!dns || !selector || !domain) return DKIM_CBSTAT_ERROR;
  // Selector "s1" of example.com is looked up as "s1._domainkey.example.com".
  DnsAnswer answer = (*dns)(std::string(selector) + "._domainkey." + domain, DnsType::txt);
  // Kept apart from NOTFOUND so that a DNS outage is not taken for a key that does not exist.
  if (answer.status == DnsAnswer::Status::temp_fail) return DKIM_CBSTAT_TRYAGAIN;
  if (answer.status != DnsAnswer::Status::ok || answer.records.empty()) return DKIM_CBSTAT_NOTFOUND;
  const std::string& key = answer.records.front();
  // The terminating zero must fit too: with a buffer of 1024 bytes the longest key is 1023
  // characters. A longer one is refused, not cut.
  if (key.size() + 1 > buflen) return DKIM_CBSTAT_ERROR;
  std::memcpy(buf, key.c_str(), key.size() + 1);
  return DKIM_CBSTAT_CONTINUE;
}

// These deleters release the handles on every return path. A DKIM handle has to go before its
// library, which check_dkim ensures by declaring lib first.
struct DkimLibClose {
  void operator()(DKIM_LIB* l) const { dkim_close(l); }
};
struct DkimFree {
  void operator()(DKIM* d) const { dkim_free(d); }
};

}  // namespace

// Splits at the last '@', because a quoted local part may contain one too. Without an '@' the
// result is empty, and domains_aligned aligns an empty name with nothing.
std::string domain_of(std::string_view address) {
  auto at = address.rfind('@');
  return at == std::string_view::npos ? std::string() : lower(address.substr(at + 1));
}

bool domains_aligned(std::string_view a_in, std::string_view b_in) {
  std::string a = lower(a_in), b = lower(b_in);
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  // The dot before the shared tail matters: "mail.example.com" (16) ends in "example.com" (11) and
  // has '.' at index 4, so it lies under it, while "badexample.com" has 'd' at index 2 and does
  // not.
  auto under = [](const std::string& child, const std::string& parent) {
    // The parent must still be a registrable-looking name (has a dot), so
    // "example.com" is not aligned with everything under "com".
    return parent.find('.') != std::string::npos && child.size() > parent.size() + 1 &&
           child.compare(child.size() - parent.size(), parent.size(), parent) == 0 &&
           child[child.size() - parent.size() - 1] == '.';
  };
  return under(a, b) || under(b, a);
}

// Folds the library's results into three: pass, temp_error when another try could help, and fail
// for the rest, which includes neutral, softfail and a domain without a policy.
Check check_spf(const Resolver& dns, const std::string& client_ip, const std::string& helo,
                const std::string& mail_from) {
  // The server keeps a pointer to layer, and layer one to hook. Both are declared before the
  // server, so they are destroyed after it.
  SPF_dns_server_t layer{};
  layer.destroy = spf_destroy;
  layer.lookup = spf_lookup;
  layer.name = "kelvoria";
  SpfHook hook{&dns};
  layer.hook = &hook;
  std::unique_ptr<SPF_server_t, void (*)(SPF_server_t*)> server(SPF_server_new_dns(&layer, 0), SPF_server_free);
  if (!server) return Check::temp_error;
  std::unique_ptr<SPF_request_t, void (*)(SPF_request_t*)> req(SPF_request_new(server.get()), SPF_request_free);
  if (!req) return Check::temp_error;
  // Only the IPv6 text form contains a colon, so it picks the parser; an address that does not
  // parse ends as fail.
  bool v6 = client_ip.find(':') != std::string::npos;
  if ((v6 ? SPF_request_set_ipv6_str(req.get(), client_ip.c_str())
          : SPF_request_set_ipv4_str(req.get(), client_ip.c_str())) != SPF_E_SUCCESS)
    return Check::fail;
  if (!helo.empty()) SPF_request_set_helo_dom(req.get(), helo.c_str());
  if (!mail_from.empty() && SPF_request_set_env_from(req.get(), mail_from.c_str()) != 0) return Check::fail;
  SPF_response_t* raw = nullptr;
  SPF_request_query_mailfrom(req.get(), &raw);
  std::unique_ptr<SPF_response_t, void (*)(SPF_response_t*)> response(raw, SPF_response_free);
  if (!response) return Check::temp_error;
  SPF_result_t result = SPF_response_result(response.get());
  // An answer that did not come is no answer: the sender may try again.
  if (result != SPF_RESULT_PASS && hook.temp_fail) return Check::temp_error;
  switch (result) {
    case SPF_RESULT_PASS: return Check::pass;
    case SPF_RESULT_TEMPERROR: return Check::temp_error;
    default: return Check::fail;
  }
}

// Judges each signature on its own: a single good one gives pass, whatever the others did. With
// none, a key failure gives temp_error and anything else fail, an unsigned message included.
DkimResult check_dkim(const Resolver& dns, std::string_view message) {
  DkimResult out;
  std::unique_ptr<DKIM_LIB, DkimLibClose> lib(dkim_init(nullptr, nullptr));
  if (!lib) return {Check::temp_error, {}};
  unsigned int flags = DKIM_LIBFLAGS_FIXCRLF;
  dkim_options(lib.get(), DKIM_OP_SETOPT, DKIM_OPTS_FLAGS, &flags, sizeof flags);
  dkim_set_key_lookup(lib.get(), dkim_key_lookup);
  DKIM_STAT status = DKIM_STAT_OK;
  std::unique_ptr<DKIM, DkimFree> d(
      dkim_verify(lib.get(), reinterpret_cast<const unsigned char*>("intake"), nullptr, &status));
  if (!d) return {Check::temp_error, {}};
  dkim_set_user_context(d.get(), const_cast<Resolver*>(&dns));
  // The library reads what it is given; the copy is only for its non-const signature.
  std::string copy(message);
  status = dkim_chunk(d.get(), reinterpret_cast<u_char*>(copy.data()), copy.size());
  // The null chunk tells the library that the input is complete, which it needs before dkim_eom
  // can finish the verification.
  if (status == DKIM_STAT_OK) status = dkim_chunk(d.get(), nullptr, 0);
  if (status == DKIM_STAT_OK) status = dkim_eom(d.get(), nullptr);
  // The overall status is not consulted from here on; each signature carries its own verdict.
  DKIM_SIGINFO** sigs = nullptr;
  int nsigs = 0;
  bool temp = false;
  if (dkim_getsiglist(d.get(), &sigs, &nsigs) == DKIM_STAT_OK) {
    for (int i = 0; i < nsigs; ++i) {
      DKIM_SIGINFO* sig = sigs[i];
      if (dkim_sig_geterror(sig) == DKIM_SIGERROR_KEYFAIL) temp = true;
      // Asks for both a verified signature and a matching body hash.
      if (!DKIM_SIG_CHECK(sig)) continue;
      // signlen stays negative for a signature without l=, so zero or more means a limit was
      // given, l=0 included.
      ssize_t msglen = 0, canonlen = 0, signlen = 0;
      // A length tag (l=) leaves room for anything after the signed part.
      if (dkim_sig_getcanonlen(d.get(), sig, &msglen, &canonlen, &signlen) != DKIM_STAT_OK || signlen >= 0) continue;
      if (const unsigned char* dom = dkim_sig_getdomain(sig))
        out.domains.push_back(lower(reinterpret_cast<const char*>(dom)));
    }
  }
  out.check = !out.domains.empty() ? Check::pass : temp ? Check::temp_error : Check::fail;
  return out;
}

}  // namespace kelvoria::gateway::mail
