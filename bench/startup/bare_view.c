// The least a WebKitGTK program does before its first navigation: one window, one web view, a
// page served from a custom scheme, and what WebDriver needs (automation allowed, the session's
// view). The start-up benchmark times the application against it.
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><p>bare view</p></body></html>";

// Set in main before the main loop runs, and kept at file scope so that on_create_view can hand it
// out.
static WebKitWebView* view;

static void on_request(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  // The stream reads the static array in place, so there is no free function to pass; the - 1
  // leaves out the terminating NUL.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  // Drops only this function's reference; the request holds its own while it reads.
  g_object_unref(stream);
}

static WebKitWebView* on_create_view(WebKitAutomationSession* session, gpointer data) {
  (void)session;
  (void)data;
  return view;
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                  gpointer data) {
  (void)context;
  (void)data;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quorla-desktop");
  webkit_application_info_set_version(info, 0, 1, 2);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // WebDriver's request for a view is answered with the one already in the window, not a new one.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), NULL);
}

int main(int argc, char** argv) {
  gboolean automation = FALSE;
  for (int i = 1; i < argc; i++)
    automation |= strcmp(argv[i], "--automation") == 0;
  // Has to come before gtk_init, which opens the display.
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", on_request, NULL, NULL);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  // The automation property can be set only at construction, hence g_object_new with properties.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "is-controlled-by-automation", automation, NULL));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  // Swapped, so the handler receives the window: a page closing itself destroys the window, whose
  // "destroy" signal then ends the main loop.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_uri(view, "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
