// The desktop game's guard; see guard.h. Everything the handlers do is
// async-signal-safe: flags, write, alarm and _exit.
#include "platform/media/sdl_gl/guard.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace vorlank::media::guard {

namespace {

constexpr int EXIT_STATUS = 1;  // as every other end of the game
constexpr unsigned QUIT_GRACE_SECONDS = 1;

volatile sig_atomic_t starting = 0;  // the window is not open yet
volatile sig_atomic_t quitting = 0;  // a signal asked the game to quit

void say(const char* line) {
    const ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
    (void)ignored;
}

void on_quit_signal(int) {
    if (starting) _exit(EXIT_STATUS);
    quitting = 1;
    alarm(QUIT_GRACE_SECONDS);  // the loop quits at its next pass, unless a call blocks it
}

void on_alarm(int) {
    if (starting && !quitting) say("vorlank: the display did not answer; giving up\n");
    _exit(EXIT_STATUS);
}

// Xlib's IO error handler: called once the connection is gone; it must not return.
int on_display_lost(void*) {
    say("vorlank: the connection to the display was lost\n");
    _exit(EXIT_STATUS);
}

void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
    handle(SIGTERM, on_quit_signal);
    handle(SIGINT, on_quit_signal);
    handle(SIGALRM, on_alarm);
}

void watch_start_up(unsigned seconds) {
    starting = 1;
    alarm(seconds);
}

void start_up_done() {
    starting = 0;
    if (!quitting) alarm(0);
}

void watch_display_connection() {
    // SDL loads Xlib for its X11 driver; on any other driver there is nothing to watch.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler != nullptr) set_handler(on_display_lost);
    dlclose(xlib);  // SDL still holds it
}

bool quit_signalled() { return quitting != 0; }

}  // namespace vorlank::media::guard
