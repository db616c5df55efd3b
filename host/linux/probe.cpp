#include "probe.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvoria::host::gtk {

namespace {

long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The web and network processes are children of this one.
void descendants(pid_t pid, std::vector<pid_t>& out) {
  std::ifstream tasks("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t child; tasks >> child;) {
    out.push_back(child);
    descendants(child, out);
  }
}

void report_and_quit(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (auto* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  } else {
    std::fprintf(stderr, "probe: %s\n", error ? error->message : "no result");
    g_clear_error(&error);
  }
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const pid_t self = getpid();
  std::vector<pid_t> children;
  descendants(self, children);
  long total = rss_kib(self);
  for (pid_t c : children) total += rss_kib(c);
  std::printf("first_paint_epoch_ms=%lld rss_kib=%ld rss_total_kib=%ld processes=%zu\n", static_cast<long long>(now),
              rss_kib(self), total, children.size() + 1);
  std::fflush(stdout);
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  // Two animation frames after load: the page has been laid out and painted once.
  static constexpr const char* kAfterPaint =
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(0)))); return 0;";
  webkit_web_view_call_async_javascript_function(view, kAfterPaint, -1, nullptr, nullptr, nullptr, nullptr,
                                                 report_and_quit, nullptr);
}

}  // namespace

void arm_first_paint_probe(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace kelvoria::host::gtk
