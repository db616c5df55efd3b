/*
 * Runs a child program to its end, optionally under another account, while the calling thread
 * blocks. The account lookup yields a value only for a root process on a system that has the
 * postgres user; handing that value to run_program makes the child switch to it just before exec.
 */
#include "cluster/process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kelvoria::gateway::cluster {

std::optional<Account> postgres_account_if_root() {
  if (::geteuid() != 0) return std::nullopt;
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(4096);
  // An unknown user is reported as success with a null result, so both are checked.
  if (::getpwnam_r("postgres", &pw, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
  return Account{pw.pw_uid, pw.pw_gid, "postgres"};
}

int run_program(const std::vector<std::string>& argv, const std::optional<Account>& as,
                const std::filesystem::path& log) {
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  // These pointers refer to the caller's strings, which stay alive because the call waits for the
  // child.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string log_path = log.string();
  // The child gets this short environment, not the parent's; only HOME may be carried over.
  std::vector<std::string> env_store = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  if (as) env_store.push_back("HOME=/var/lib/postgresql");
  else if (const char* home = ::getenv("HOME")) env_store.push_back(std::string("HOME=") + home);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Opened before the account switch, so the log may sit where only the parent's user can write.
    // The copies on 1 and 2 do not inherit close-on-exec.
    int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    // A cluster restarted under a running gateway must not inherit its
    // listening socket or connections: it would hold the port after the
    // gateway is gone.
    if (::close_range(3, ~0U, 0) != 0)
      for (int fd = 3; fd < 65536; ++fd) ::close(fd);
    if (as) {
      // Groups go first, because after setuid the process may no longer change them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0) ::_exit(126);
    }
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait, so it is retried.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace kelvoria::gateway::cluster
