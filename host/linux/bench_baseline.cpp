// Bench baseline: the least a GTK window with a WebKit view costs, reported through
// the same probe as the app.
//   kelvoria-bench-baseline about:blank   a blank page
//   kelvoria-bench-baseline DIR           DIR/index.html, its files read from disk as they
//                                         are (no embedding, no decompression, no bridge)
//   --no-compositing (first)              drawn without GPU compositing, as the app is

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "gobject_ptr.hpp"
#include "probe.hpp"

namespace gtk = kelvoria::host::gtk;

namespace {

constexpr const char* kScheme = "bench";

void serve_from_disk(WebKitURISchemeRequest* request, gpointer data) {
  const std::string root = static_cast<const char*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  GError* error = nullptr;
  char* contents = nullptr;
  gsize length = 0;
  const std::string file = root + path;
  if (!g_file_get_contents(file.c_str(), &contents, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The type is guessed from the file name alone, as no data is passed.
  gtk::GCharPtr type(g_content_type_guess(file.c_str(), nullptr, 0, nullptr));
  gtk::GCharPtr mime(g_content_type_get_mime_type(type.get()));
  // The stream takes over contents and frees it with g_free once its last reference is gone, so it
  // must not be freed here.
  auto stream = gtk::adopt(g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(length), mime.get());
}

}  // namespace

int main(int argc, char** argv) {
  // GTK takes its own options out of argc and argv here, so the program's arguments are read
  // afterwards.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open a display\n");
    return 1;
  }
  int arg = 1;
  const bool no_compositing = argc > arg && std::string(argv[arg]) == "--no-compositing";
  if (no_compositing) ++arg;
  const std::string target = argc > arg ? argv[arg] : "about:blank";
  const bool from_disk = g_file_test(target.c_str(), G_FILE_TEST_IS_DIR);

  WebKitWebContext* context = webkit_web_context_get_default();
  if (from_disk) {
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kScheme);
    // The handler keeps this pointer into target, so target must stay unchanged until gtk_main
    // returns.
    webkit_web_context_register_uri_scheme(context, kScheme, serve_from_disk, const_cast<char*>(target.c_str()),
                                           nullptr);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (no_compositing) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window by hand also ends the loop, even before the probe has reported.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The probe's script runs from document start, so it must be in place before the load below.
  gtk::arm_first_paint_probe(WEBKIT_WEB_VIEW(view));
  const std::string url = from_disk ? std::string(kScheme) + "://app/index.html" : target;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
