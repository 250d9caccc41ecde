/* Key to screen, measured from outside the game as a player meets it: a key is sent to
 * the X server with XTest, and the window's pixel at one point is read back until it
 * changes. The time between the two is what the game, its pacing and the presentation
 * add to a key press (the X server's own share included).
 *   vorlank_key_probe WINDOW X Y KEYSYM COUNT
 * KEYSYM must change the pixel at (X, Y) of the window every time it is pressed (Tab on
 * the start-up question moves the highlight between the buttons). Prints one line per
 * press and a summary line: "key to screen: N presses, median M ms, 5th P ms, 95th Q ms". */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { MAX_PRESSES = 1000 };
static const double GIVE_UP_MS = 1000; /* a press the screen never shows */
static const double BETWEEN_MS = 200;  /* after a press is seen, before the next one's phase */
static const double FRAME_MS = 1000.0 / 60;
/* The next press is timed from the moment the last one was seen, which is tied to a
 * present: a fixed wait would send every press at the same point of the frame. Each wait
 * is lengthened by a share of a frame that follows the golden ratio, so the presses fall
 * evenly over the whole frame. */
static const double PHASE_STEP = 0.6180339887498949;

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static unsigned long pixel_at(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == NULL) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: vorlank_key_probe WINDOW X Y KEYSYM COUNT\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const int x = atoi(argv[2]), y = atoi(argv[3]), count = atoi(argv[5]);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL || count < 1 || count > MAX_PRESSES) {
        fprintf(stderr, "vorlank_key_probe: %s\n", display == NULL ? "no X display" : "COUNT is 1 to 1000");
        return 2;
    }
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[4]));
    if (key == 0) {
        fprintf(stderr, "vorlank_key_probe: no key for %s\n", argv[4]);
        return 2;
    }
    double taken[MAX_PRESSES];
    int seen = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned long before = pixel_at(display, window, x, y);
        const double sent = now_ms();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        double shown = -1;
        while (now_ms() - sent < GIVE_UP_MS) {
            if (pixel_at(display, window, x, y) != before) {
                shown = now_ms();
                break;
            }
        }
        if (shown < 0) {
            printf("press %d: not shown within %.0f ms\n", i + 1, GIVE_UP_MS);
        } else {
            taken[seen++] = shown - sent;
            printf("press %d: %.2f ms\n", i + 1, shown - sent);
        }
        const double phase = (i + 1) * PHASE_STEP - (double)(long)((i + 1) * PHASE_STEP);
        const double wait_until = now_ms() + BETWEEN_MS + phase * FRAME_MS;
        while (now_ms() < wait_until) {
            const struct timespec nap = {0, 1000000};
            nanosleep(&nap, NULL);
        }
    }
    XCloseDisplay(display);
    if (seen == 0) {
        printf("key to screen: no press was shown\n");
        return 1;
    }
    qsort(taken, (size_t)seen, sizeof taken[0], by_value);
    printf("key to screen: %d presses, median %.2f ms, 5th %.2f ms, 95th %.2f ms\n", seen, taken[seen / 2],
           taken[seen * 5 / 100], taken[seen * 95 / 100 < seen ? seen * 95 / 100 : seen - 1]);
    return seen == count ? 0 : 1;
}
