// Web views of the shell's windows: the page interface, the check of every call's origin, the
// navigation policy, and WebKit automation.
#include <cstdio>
#include <filesystem>

#include "base/files.h"
#include "base/glib.h"
#include "base/json_ascii.h"
#include "base/log.h"
#include "platform/shell/detail.h"
#include "platform/shell/ipc.h"
#include "platform/shell/page_interface.h"

namespace quorla::shell::detail {

namespace {

constexpr std::string_view kLog = "quorla_shell";

// Our pages: quorla-app://localhost/...
bool is_own_uri(const char* uri) {
  if (uri == nullptr)
    return false;
  std::string_view text(uri);
  return text.starts_with(kOrigin) && text.size() > kOrigin.size() && text[kOrigin.size()] == '/';
}

// Documents that inherit the origin of the page that made them.
bool is_inheriting_uri(const char* uri) {
  if (uri == nullptr)
    return false;
  std::string_view text(uri);
  return text == "about:blank" || text == "about:srcdoc";
}

// Keeps a WebKit reply and the JavaScript context of its message until answered.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  base::GObjectPtr<JSCContext> context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  if (!window->alive || window->view == nullptr) {
    webkit_script_message_reply_return_error_message(reply, "the window is closed");
    return TRUE;
  }
  const char* uri = webkit_web_view_get_uri(window->view);
  if (!is_own_uri(uri)) {
    quorla::log::warn(kLog, "refused a call from {} in window {}", uri ? uri : "(none)",
                      window->label);
    webkit_script_message_reply_return_error_message(reply, "calls are refused for this page");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "a request must be a JSON text");
    return TRUE;
  }
  std::string text(base::GCharPtr(jsc_value_to_string(value)).get());
  JSCContext* context = jsc_value_get_context(value);

  if (auto request = parse_part_request(text)) {
    AnswerParts::Taken finished;
    auto part = window->parts.take(*request, &finished);
    if (!part) {
      webkit_script_message_reply_return_error_message(reply, "no such part of an answer");
      return TRUE;
    }
    // An array of the part's texts, each a JSON text the page parses in a turn of its own. Made
    // from bytes rather than C strings: WebKit then takes an ASCII text as it is, where a C
    // string is first widened to UTF-16 and narrowed back.
    GPtrArray* values = g_ptr_array_new_full(static_cast<guint>(part->size()), g_object_unref);
    for (const std::string& slice : *part) {
      base::GBytesPtr bytes(g_bytes_new_static(slice.data(), slice.size()));
      g_ptr_array_add(values, jsc_value_new_string_from_bytes(context, bytes.get()));
    }
    base::GObjectPtr<JSCValue> result(jsc_value_new_array_from_garray(context, values));
    g_ptr_array_unref(values);
    webkit_script_message_reply_return_value(reply, result.get());
    if (finished)
      finished();
    return TRUE;
  }

  auto pending = std::make_shared<PendingReply>(reply, context);
  // The window of the request, while its page is the one that asked: a page that has gone never
  // asks for the parts of its answer, so nothing is kept for it.
  auto asking = [app = window->app->weak_from_this(), view_id = window->view_id,
                 generation = window->generation]() -> WindowState* {
    auto state = app.lock();
    WindowState* window = state ? state->window_by_view(view_id) : nullptr;
    return window != nullptr && window->generation == generation ? window : nullptr;
  };
  auto send = [pending](const std::string& envelope) {
    base::GObjectPtr<JSCValue> result(
        jsc_value_new_string(pending->context.get(), envelope.c_str()));
    webkit_script_message_reply_return_value(pending->reply, result.get());
  };
  auto answer_envelope = [asking, send](std::string envelope, Reply::Taken taken) {
    // In ASCII only, WebKit carries the answer at one byte per character (see ascii_json).
    envelope = base::ascii_json(std::move(envelope));
    if (auto spans = split_answer(envelope); !spans.empty()) {
      if (WindowState* window = asking())
        envelope =
            window->parts.keep(std::move(envelope), std::move(spans), kAnswerPartBytes, &taken);
    }
    send(envelope);
    if (taken)
      taken();
  };
  // A shared list is kept for its parts as it is; one that goes whole is framed as any answer.
  auto answer_shared = [asking, send, answer_envelope](std::shared_ptr<const std::string> list,
                                                       Reply::Taken taken) {
    if (WindowState* window = asking()) {
      if (auto first = window->parts.keep_list(list, kPartedAnswerBytes, kAnswerSliceBytes,
                                               kAnswerPartBytes, kDeferredTextBytes, &taken))
        return send(*first);
    }
    answer_envelope(ok_envelope(*list), std::move(taken));
  };
  window->app->dispatch(*window, std::move(text), Reply(answer_envelope, answer_shared));
  return TRUE;
}

void open_outside(const char* uri) {
  std::string_view text(uri);
  if (!(text.starts_with("https://") || text.starts_with("http://") ||
        text.starts_with("mailto:"))) {
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    base::GErrorPtr failure(error);
    quorla::log::warn(kLog, "cannot open {}: {}", uri, failure->message);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Pages open outside addresses in a new browsing context: the user's browser.
    if (uri != nullptr && webkit_navigation_action_is_user_gesture(action))
      open_outside(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (is_own_uri(uri) || is_inheriting_uri(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    quorla::log::warn(kLog, "refused navigation of window {} to {}", window->label,
                      uri ? uri : "(none)");
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED)
    return;
  auto* window = static_cast<WindowState*>(data);
  // A new document: whatever the old page registered is gone with it.
  ++window->generation;
  window->app->listeners.drop_view(window->view_id);
  window->parts.clear();
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  if (window->alive)
    gtk_widget_destroy(window->window);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer data) {
  // The pages draw their own menus; the inspector entry exists only under automation.
  return static_cast<WindowState*>(data)->app->automation ? FALSE : TRUE;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<AppState*>(data);
  if (app->automation_views++ == 0 && !app->context.windows.empty()) {
    if (auto it = app->windows.find(app->context.windows.front().label);
        it != app->windows.end() && it->second->alive) {
      return it->second->view;
    }
  }
  WindowOptions options;
  options.label = "automation-" + std::to_string(app->automation_views);
  options.page = "index.html";
  options.title = options.label;
  options.width = 800;
  options.height = 600;
  auto window = app->handle().create_window(options);
  if (!window) {
    quorla::log::error(kLog, "automation window: {}", window.error());
    return nullptr;
  }
  return window->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<AppState*>(data);
  int major = 0, minor = 0, micro = 0;
  std::sscanf(app->context.package.version.c_str(), "%d.%d.%d", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quorla-desktop");
  webkit_application_info_set_version(info, static_cast<guint64>(major),
                                      static_cast<guint64>(minor), static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

}  // namespace

std::expected<void, std::string> attach_web_view(AppState& app, WindowState& window,
                                                 const WindowOptions& options) {
  base::GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content.get(), kMessageHandler, nullptr)) {
    return std::unexpected("cannot register the page interface");
  }
  g_signal_connect(content.get(), "script-message-with-reply-received::quorla",
                   G_CALLBACK(on_message), &window);
  window.content.reset(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content.get())));
  const std::string script = page_interface_script(window.label);
  // WebKit's URL patterns do not match custom schemes, so the script checks the page's own
  // location before defining anything; the native side checks the view's URI on every call.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), user_script);
  webkit_user_script_unref(user_script);

  base::GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), app.automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  // Later views share the first one's web process (and its automation mode).
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : app.windows) {
    if (other->alive && other->view != nullptr) {
      related = other->view;
      break;
    }
  }
  GObject* object =
      related != nullptr
          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                  "user-content-manager", content.get(), "settings", settings.get(),
                                  nullptr))
          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                  "user-content-manager", content.get(), "settings", settings.get(),
                                  "is-controlled-by-automation", app.automation, nullptr));
  window.view = WEBKIT_WEB_VIEW(object);

  if (options.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    if (gtk_widget_get_visual(window.window) ==
        gdk_screen_get_rgba_visual(gtk_widget_get_screen(window.window))) {
      webkit_web_view_set_background_color(window.view, &clear);
    }
  }
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
  g_signal_connect(window.view, "close", G_CALLBACK(on_view_close), &window);
  g_signal_connect(window.view, "context-menu", G_CALLBACK(on_context_menu), &window);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));

  std::string page = options.page;
  while (!page.empty() && page.front() == '/')
    page.erase(page.begin());
  webkit_web_view_load_uri(window.view, (std::string(kOrigin) + "/" + page).c_str());
  return {};
}

namespace {

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<AppState*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_uri(uri)) {
    base::GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host in %s", uri));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(*app->context.assets, app->context.csp, path ? path : "/");
  if (!served) {
    base::GErrorPtr error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  auto* body = static_cast<std::string*>(base::box(std::move(served->body)));
  base::GBytesPtr bytes(
      g_bytes_new_with_free_func(body->data(), body->size(), &base::free_boxed<std::string>, body));
  base::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  base::GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->csp)
    soup_message_headers_append(headers, "Content-Security-Policy", served->csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_scheme(AppState& app) {
  // The web view keeps the pages' local storage and caches under folders named after the
  // program and makes them as the umask says: made first, they are as private as the app's own
  // data, and so is everything the web view puts inside them.
  for (const char* parent : {g_get_user_data_dir(), g_get_user_cache_dir()}) {
    if (const char* name = g_get_prgname(); name != nullptr && parent != nullptr)
      (void)base::create_private_directories(std::filesystem::path(parent) / name);
  }
  app.web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(app.web_context, std::string(kScheme).c_str(),
                                         on_scheme_request, &app, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(app.web_context), std::string(kScheme).c_str());
  if (app.automation) {
    webkit_web_context_set_automation_allowed(app.web_context, TRUE);
    g_signal_connect(app.web_context, "automation-started", G_CALLBACK(on_automation_started),
                     &app);
  }
}

}  // namespace quorla::shell::detail
