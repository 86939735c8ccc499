// Another X client that holds one key grab until its standard input closes: what a second
// application owning the shortcut looks like to the quick pane.
// Usage: key_holder KEYSYM-NAME [ctrl] [shift] [alt]
#include <X11/Xlib.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace {
int grab_error = 0;
int on_error(Display*, XErrorEvent* event) {
  grab_error = event->error_code;
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key_holder KEYSYM [ctrl] [shift] [alt]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  unsigned mask = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "ctrl") == 0)
      mask |= ControlMask;
    if (std::strcmp(argv[i], "shift") == 0)
      mask |= ShiftMask;
    if (std::strcmp(argv[i], "alt") == 0)
      mask |= Mod1Mask;
  }
  KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  XSetErrorHandler(on_error);
  XGrabKey(display, code, mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  std::printf(grab_error == 0 ? "held\n" : "refused\n");
  std::fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
