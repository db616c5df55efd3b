#include "app.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "gobject_ptr.hpp"
#include "kelvoria/host/assets.hpp"
#include "kelvoria/host/bridge.hpp"
#include "kelvoria/host/serve.hpp"
#include "probe.hpp"

namespace kelvoria::host::gtk {

namespace {

struct App {
  const AppConfig* config = nullptr;
  RunOptions options;
  GtkWidget* window = nullptr;  // owned by GTK once shown
  GtkWidget* header = nullptr;
  WebKitWebView* view = nullptr;  // owned by the window
  GObjectPtr<GtkCssProvider> css;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
};

GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// The window's own background, title bar included (GTK paints the window's background
// only below its title bar, so the bar gets the same colour); the title and its
// buttons switch between dark and light ink to stay readable on it.
void apply_window_colour(App& app, Rgba c) {
  const std::string rgb = "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
  const double luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const std::string ink = luminance > 140 ? "rgba(0,0,0,0.8)" : "rgba(255,255,255,0.9)";
  const std::string window = "window#" + app.config->window.label;
  const std::string css = window + " { background-color: " + rgb + "; }\n" +
                          // the frame GTK draws around the window when nothing composites it
                          window + ".solid-csd { box-shadow: inset 0 0 0 4px " + rgb + "; }\n" + window +
                          " headerbar { background-image: none; background-color: " + rgb +
                          "; border: none; box-shadow: none; color: " + ink + "; }\n" + window +
                          " headerbar button { color: " + ink + "; }\n";
  // A failure leaves the previous colour in place; the command still succeeds.
  GError* error = nullptr;
  if (!gtk_css_provider_load_from_data(app.css.get(), css.c_str(), -1, &error)) g_clear_error(&error);
  if (app.window) gtk_widget_queue_draw(app.window);
}

// --- asset serving on the app's scheme --------------------------------------

const char* reason_phrase(int status) { return status == 200 ? "OK" : status == 500 ? "Internal Server Error" : ""; }

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& app = *static_cast<App*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  static const AssetTable empty;
  const AssetTable& assets = app.config->assets ? *app.config->assets : empty;
  Response response = respond(assets, uri ? uri : "", app.config->origin());

  // The stream takes the decompressed body itself rather than a copy of it.
  auto body = std::make_unique<std::string>(std::move(response.body));
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body.get());
  body.release();
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                        reason_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// --- the script bridge ------------------------------------------------------

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& app = *static_cast<App*>(data);
  const char* page = webkit_web_view_get_uri(app.view);
  if (!page || !is_own_origin(page, app.config->origin())) {
    webkit_script_message_reply_return_error_message(reply, "commands are only accepted from the app's own pages");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  // Signals arrive on the main loop one by one, so colours apply in arrival order.
  const BridgeReply answer =
      dispatch_bridge_message(text.get(), [&app](Rgba colour) { apply_window_colour(app, colour); });
  if (answer.ok) {
    auto result = adopt(jsc_value_new_string(jsc_value_get_context(value), answer.json.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
  }
  return TRUE;
}

// --- navigation -------------------------------------------------------------

bool is_external(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

void open_externally(App& app, const char* uri) {
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(app.window), uri, GDK_CURRENT_TIME, &error)) g_clear_error(&error);
}

// Web links open in the user's browser; the app itself is never replaced by them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& app = *static_cast<App*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri ? uri : "";
  const bool link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || (link_click && is_external(target))) {
    if (is_external(target) && webkit_navigation_action_is_user_gesture(action)) open_externally(app, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// --- window -----------------------------------------------------------------

gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer) {
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods == GDK_CONTROL_MASK && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_w)) {
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
  }
  if (mods == 0 && event->keyval == GDK_KEY_F11) {
    GdkWindow* w = gtk_widget_get_window(window);
    if (w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN)) {
      gtk_window_unfullscreen(GTK_WINDOW(window));
    } else {
      gtk_window_fullscreen(GTK_WINDOW(window));
    }
    return TRUE;
  }
  return FALSE;
}

void set_icon(App& app) {
  const auto* assets = app.config->assets;
  if (!assets) return;
  const auto icon = assets->find("/favicon-32.png");
  if (!icon) return;
  const auto png = icon->decompress();
  if (!png) return;
  auto loader = adopt(gdk_pixbuf_loader_new());
  GError* error = nullptr;
  if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()), png->size(), &error) &&
      gdk_pixbuf_loader_close(loader.get(), &error)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()))
      gtk_window_set_icon(GTK_WINDOW(app.window), pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
  }
  g_clear_error(&error);
}

std::string data_dir(const AppConfig& config) {
  if (const char* over = std::getenv("KELVORIA_WEBVIEW_DATA_DIR"); over && *over) return over;
  GCharPtr dir(g_build_filename(g_get_user_data_dir(), config.product_name.c_str(), "webview", nullptr));
  return dir.get();
}

std::string cache_dir(const AppConfig& config) {
  if (const char* over = std::getenv("KELVORIA_WEBVIEW_DATA_DIR"); over && *over) {
    GCharPtr dir(g_build_filename(over, "cache", nullptr));
    return dir.get();
  }
  GCharPtr dir(g_build_filename(g_get_user_cache_dir(), config.product_name.c_str(), "webview", nullptr));
  return dir.get();
}

// --- automation -------------------------------------------------------------

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<App*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& app = *static_cast<App*>(data);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(app.config->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.config->product_name.c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), &app);
  // The driver closes its browsing contexts when a session ends: close the window
  // and exit normally, so the web data store is written out.
  g_signal_connect_swapped(app.view, "close", G_CALLBACK(gtk_widget_destroy), app.window);
}

// --- building the window ----------------------------------------------------

void create_context(App& app) {
  const std::string data = data_dir(*app.config);
  const std::string cache = cache_dir(*app.config);
  // Persistent store: local storage (session, preference cache, language) survives restarts.
  auto manager =
      adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                     data.c_str(), "base-cache-directory", cache.c_str(), nullptr)));
  app.context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  // One page of our own and no history to go back through: the small caches of a
  // document viewer, not a browser's memory and back-forward caches.
  webkit_web_context_set_cache_model(app.context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const char* scheme = app.config->scheme.c_str();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  // Not registered as "local": WebKit would then give every document of the scheme
  // its own origin, like file: URLs, and the app's frames and workers would be
  // cross-origin to each other.
  webkit_web_context_register_uri_scheme(app.context.get(), scheme, on_scheme_request, &app, nullptr);

  if (app.options.automation) {
    webkit_web_context_set_automation_allowed(app.context.get(), TRUE);
    g_signal_connect(app.context.get(), "automation-started", G_CALLBACK(on_automation_started), &app);
  }
}

void create_content_manager(App& app) {
  app.content = adopt(webkit_user_content_manager_new());
  const std::string channel(kBridgeChannel);
  const std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(app.content.get(), signal.c_str(), G_CALLBACK(on_bridge_message), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(app.content.get(), channel.c_str(), nullptr);
  const std::string source = bridge_script(channel);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(app.content.get(), script);
  webkit_user_script_unref(script);
}

void create_window(App& app) {
  const WindowConfig& w = app.config->window;
  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(app.window, w.label.c_str());
  gtk_window_set_title(GTK_WINDOW(app.window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(app.window), w.width, w.height);
  gtk_window_set_resizable(GTK_WINDOW(app.window), w.resizable);
  if (w.centred) gtk_window_set_position(GTK_WINDOW(app.window), GTK_WIN_POS_CENTER);

  app.header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(app.header), w.title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(app.header), TRUE);
  gtk_window_set_titlebar(GTK_WINDOW(app.window), app.header);

  // Screen-wide so the rules reach the title bar's children; they only match our window.
  app.css = adopt(gtk_css_provider_new());
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(app.window), GTK_STYLE_PROVIDER(app.css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context.get(),
                                          "user-content-manager", app.content.get(), "is-controlled-by-automation",
                                          app.options.automation ? TRUE : FALSE, nullptr));
  // The client plays no media and draws no 3D; leaving these off spares the web
  // process their set-up. Developer tools stay off as they are by default.
  // Its pages are forms and lists: drawn without GPU compositing they cost the web
  // and host processes tens of MiB less and paint their first frame sooner.
  g_object_set(webkit_web_view_get_settings(app.view), "enable-webgl", FALSE, "enable-media", FALSE,
               "enable-mediasource", FALSE, "enable-media-stream", FALSE, "enable-webaudio", FALSE,
               "enable-encrypted-media", FALSE, "enable-page-cache", FALSE, "hardware-acceleration-policy",
               WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  // The minimum is the content's, so the title bar comes on top of it.
  gtk_widget_set_size_request(GTK_WIDGET(app.view), w.min_width, w.min_height);
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));

  // Dark from the very first frame, before the page paints anything.
  apply_window_colour(app, w.background);
  const GdkRGBA bg = to_gdk(w.background);
  webkit_web_view_set_background_color(app.view, &bg);

  set_icon(app);
  g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
  g_signal_connect(app.window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

}  // namespace

RunOptions parse_run_options(int argc, char** argv) {
  RunOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--automation") o.automation = true;
    if (a == "--bench-first-paint") o.bench_first_paint = true;
  }
  return o;
}

Result<int> run(const AppConfig& config, const RunOptions& options, int& argc, char**& argv) {
  g_set_prgname(config.product_name.c_str());
  g_set_application_name(config.window.title.c_str());
  if (!gtk_init_check(&argc, &argv)) return fail(Error{"cannot open a display"});

  App app;
  app.config = &config;
  app.options = options;
  create_context(app);
  create_content_manager(app);
  create_window(app);
  if (!app.view) return fail(Error{"cannot create the web view"});
  if (options.bench_first_paint) arm_first_paint_probe(app.view);

  webkit_web_view_load_uri(app.view, config.start_url().c_str());
  gtk_widget_show_all(app.window);
  gtk_main();
  return 0;
}

}  // namespace kelvoria::host::gtk
