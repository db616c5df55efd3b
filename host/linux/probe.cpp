/*
 * Measures when a web view paints and what the process tree then costs in memory. Arming the probe
 * injects a script that timestamps page events and posts each one as text; the message handler
 * stores them as marks and, on "done", prints the report. A timeout takes the same path when
 * "done" does not arrive, so marks may be missing by then. The handlers share one static record,
 * and the report ends the main loop at once or after an optional settling delay. The probe has to
 * be armed before the page is loaded.
 */
#include "probe.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.hpp"

namespace kelvoria::host::gtk {

namespace {

// The page script spells this name out in messageHandlers.kelvoriaProbe, so both must change
// together; otherwise no mark arrives.
constexpr const char* kChannel = "kelvoriaProbe";
constexpr guint kGiveUpSeconds = 45;

// Runs in the page from document start. Each mark is posted as "<name> <epoch ms>".
// Something counts as painted once the frame that follows its arrival in the
// document is done: a task queued from that frame's animation callback runs
// after the frame. The splash is the boot page's #boot; the sign-in form is the
// first password field; "module_added" is when the first module script appears.
constexpr const char* kPageScript = R"js((() => {
  const post = (name, t) => {
    try { window.webkit.messageHandlers.kelvoriaProbe.postMessage(name + ' ' + Math.round(performance.timeOrigin + t)) } catch {}
  }
  const afterFrame = (then) => requestAnimationFrame(() => setTimeout(() => then(performance.now()), 0))
  let sawBoot = false, signInSeen = false, signInPainted = false, loadPainted = false, done = false
  const finish = () => {
    if (done || !loadPainted || (sawBoot && !signInPainted)) return
    done = true
    post('done', performance.now())
  }
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') post('fcp', e.startTime)
    }).observe({ type: 'paint', buffered: true })
  } catch {}
  let observer = null
  let sawModule = false
  const look = () => {
    if (!sawModule && document.querySelector('script[type=module]')) {
      sawModule = true
      post('module_added', performance.now())
    }
    if (!sawBoot && document.getElementById('boot')) {
      sawBoot = true
      afterFrame((t) => post('splash', t))
    }
    if (!signInSeen && document.querySelector('input[type=password]')) {
      signInSeen = true
      observer.disconnect()
      afterFrame((t) => { post('sign_in', t); signInPainted = true; finish() })
    }
  }
  observer = new MutationObserver(look)
  observer.observe(document, { childList: true, subtree: true })
  addEventListener('load', () => {
    post('load', performance.now())
    afterFrame((t) => { post('load_painted', t); loadPainted = true; finish() })
  })
})())js";

struct Memory {
  long rss = 0, pss = 0, anon = 0;  // KiB
};

// Reads the kernel's summed figures for one process. A line such as "Rss:      5120 kB" gives
// 5120, since stol skips the blanks and stops at the unit. A process that has already gone, or
// cannot be read, counts as zeros.
Memory memory_of(pid_t pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    const auto field = [&](const char* name, long& into) {
      // The colon keeps longer names apart: "Pss:" does not match a line that starts with
      // "Pss_Anon:".
      const std::string prefix = std::string(name) + ":";
      if (line.rfind(prefix, 0) == 0) into = std::stol(line.substr(prefix.size()));
    };
    field("Rss", m.rss);
    field("Pss", m.pss);
    field("Anonymous", m.anon);
  }
  return m;
}

std::string name_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "?" : name;
}

// The web and network processes are children of this one.
void descendants(pid_t pid, std::vector<pid_t>& out) {
  std::ifstream tasks("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t child; tasks >> child;) {
    // A child is added before its own children, so parents precede their descendants in the
    // report.
    out.push_back(child);
    descendants(child, out);
  }
}

struct Probe {
  // Mark name to epoch milliseconds; the first value received for a name stays.
  std::map<std::string, long long> marks;
  bool reported = false;
};

Probe& probe() {
  static Probe p;
  return p;
}

void print_mark(const char* label, const char* mark) {
  const auto& marks = probe().marks;
  if (const auto it = marks.find(mark); it != marks.end()) std::printf(" %s=%lld", label, it->second);
}

struct Sample {
  Memory total;
  std::vector<std::pair<pid_t, Memory>> each;
};

// The own pid goes in first, which lets the report read this process from each.front(). Shared
// pages count in full in every rss, while pss splits them: 400 KiB shared by two processes adds
// 800 to the rss total and 400 to the pss total.
Sample sample_memory() {
  std::vector<pid_t> pids{getpid()};
  descendants(getpid(), pids);
  Sample s;
  for (pid_t pid : pids) {
    const Memory m = memory_of(pid);
    s.total.rss += m.rss;
    s.total.pss += m.pss;
    s.total.anon += m.anon;
    s.each.emplace_back(pid, m);
  }
  return s;
}

gboolean report_settled_and_quit(gpointer) {
  const Sample s = sample_memory();
  std::printf("settled rss_total_kib=%ld pss_total_kib=%ld\n", s.total.rss, s.total.pss);
  std::fflush(stdout);
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// KELVORIA_PROBE_SETTLE_MS > 0: memory is sampled once more after that long idle.
guint settle_ms() {
  const char* text = std::getenv("KELVORIA_PROBE_SETTLE_MS");
  // Unset or non-numeric text gives 0, which means no second sample.
  return text ? static_cast<guint>(std::strtoul(text, nullptr, 10)) : 0;
}

void report_and_quit() {
  auto& p = probe();
  // Both "done" and the timeout lead here, and with a settling delay the loop keeps running after
  // the report, so a second call must print nothing.
  if (p.reported) return;
  p.reported = true;
  // The page's first paint: its splash when it has one, else the frame after load.
  const char* first = p.marks.contains("splash") ? "splash" : "load_painted";
  // Prints 0 when the timeout came before that mark, so this field is present in every report; the
  // marks below are left out when absent.
  std::printf("first_paint_epoch_ms=%lld", p.marks.contains(first) ? p.marks[first] : 0LL);
  print_mark("fcp_epoch_ms", "fcp");
  print_mark("load_epoch_ms", "load");
  print_mark("load_painted_epoch_ms", "load_painted");
  print_mark("sign_in_epoch_ms", "sign_in");
  print_mark("module_added_epoch_ms", "module_added");

  const Sample s = sample_memory();
  std::printf(" rss_kib=%ld rss_total_kib=%ld pss_total_kib=%ld processes=%zu\n", s.each.front().second.rss,
              s.total.rss, s.total.pss, s.each.size());
  for (const auto& [pid, m] : s.each) {
    std::printf("process name=%s rss_kib=%ld pss_kib=%ld anon_kib=%ld\n", name_of(pid).c_str(), m.rss, m.pss, m.anon);
  }
  std::fflush(stdout);
  if (const guint settle = settle_ms(); settle > 0) {
    g_timeout_add(settle, report_settled_and_quit, nullptr);
  } else {
    gtk_main_quit();
  }
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  char name[32] = {};
  long long epoch = 0;
  // For "splash 1700000000123" both fields convert and the mark is stored; text without a number
  // is dropped. The width 31 leaves room for the terminator in name.
  if (std::sscanf(text.get(), "%31s %lld", name, &epoch) != 2) return;
  probe().marks.emplace(name, epoch);
  if (std::string_view(name) == "done") report_and_quit();
}

gboolean on_give_up(gpointer) {
  std::fprintf(stderr, "probe: the page did not finish within %u s\n", kGiveUpSeconds);
  report_and_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

void arm_first_paint_probe(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const std::string signal = std::string("script-message-received::") + kChannel;
  // Connected before the channel is registered, so no early message is missed.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, kChannel);
  WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager holds its own reference after the call above.
  webkit_user_script_unref(script);
  g_timeout_add_seconds(kGiveUpSeconds, on_give_up, nullptr);
}

}  // namespace kelvoria::host::gtk
