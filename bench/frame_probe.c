/* Preloaded into the real game by run_all.sh to watch it from outside:
 *   - the time from exec to the first presented frame and to the first presented frame
 *     with a pixel that is not black, given the launch time in VORLANK_PROBE_T0 (seconds
 *     since the epoch, as bash's $EPOCHREALTIME). Until that frame, each frame is read
 *     back before its swap; the time the read-backs take is left out of every figure;
 *   - the start of every main-loop pass: the first event poll after the pacing's
 *     sleeps, which is where pace_frame has returned;
 *   - every present: the call of SDL_GL_SwapBuffers, its return, and how long it took;
 *   - for the start-up's breakdown, every call of the media layer's heavy start-up
 *     functions (SDL_Init, SDL_SetVideoMode, Mix_OpenAudio, Mix_LoadWAV_RW, glTexImage2D,
 *     ...) made before the first present: "call NAME THREAD ENTERED RETURNED", the
 *     times in ms after exec and THREAD "main" or "other".
 * Lines go to the file VORLANK_PROBE_OUT as they happen, so killing the game loses
 * nothing. With VORLANK_PROBE_EXIT_AFTER_FIRST_FRAME set, the process ends right after
 * its first present; with VORLANK_PROBE_EXIT_AFTER_VISIBLE_FRAME, after the first
 * frame that is not black. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int probe_fd = -1;
static double launch_time = 0.0;
static int exit_after_first_frame = 0;
static int exit_after_visible_frame = 0;
static int presents = 0;
static int seen_visible = 0;
static double readback_seconds = 0.0; /* spent reading frames back, left out of the figures */
static unsigned char* readback = NULL;
static int slept_since_poll = 0;
static pthread_t main_thread;

static void (*real_swap)(void);
static void (*real_delay)(uint32_t);
static int (*real_poll)(void*);
static void (*real_read_pixels)(int, int, int, int, unsigned, unsigned, void*);
static void (*real_get_integerv)(unsigned, int*);

/* GL enums, to need no GL headers here. */
#define PROBE_GL_VIEWPORT 0x0BA2
#define PROBE_GL_RGBA 0x1908
#define PROBE_GL_UNSIGNED_BYTE 0x1401

static double now_seconds(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void note(const char* what, double value) {
    if (probe_fd < 0) return;
    char line[64];
    int length = snprintf(line, sizeof line, "%s %.6f\n", what, value);
    if (length > 0 && write(probe_fd, line, (size_t)length) < 0) probe_fd = -1;
}

static double since_launch_ms(void) { return (now_seconds(CLOCK_REALTIME) - launch_time - readback_seconds) * 1e3; }

static void note_since_launch(const char* what) {
    if (launch_time > 0) note(what, since_launch_ms());
}

__attribute__((constructor)) static void probe_start(void) {
    const char* out = getenv("VORLANK_PROBE_OUT");
    const char* t0 = getenv("VORLANK_PROBE_T0");
    if (out != NULL) probe_fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (t0 != NULL) launch_time = strtod(t0, NULL);
    exit_after_first_frame = getenv("VORLANK_PROBE_EXIT_AFTER_FIRST_FRAME") != NULL;
    exit_after_visible_frame = getenv("VORLANK_PROBE_EXIT_AFTER_VISIBLE_FRAME") != NULL;
    main_thread = pthread_self();
    real_swap = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real_delay = (void (*)(uint32_t))dlsym(RTLD_NEXT, "SDL_Delay");
    real_poll = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    note_since_launch("libraries_loaded_after_exec_ms");
}

/* One line for a call made before the first present, from its entry to its return. */
static void note_call(const char* name, double entered_ms) {
    if (probe_fd < 0 || launch_time <= 0 || presents > 0) return;
    char line[128];
    const char* thread = pthread_equal(pthread_self(), main_thread) ? "main" : "other";
    int length = snprintf(line, sizeof line, "call %s %s %.3f %.3f\n", name, thread, entered_ms, since_launch_ms());
    if (length > 0 && write(probe_fd, line, (size_t)length) < 0) probe_fd = -1;
}

static void* next_symbol(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == NULL) {
        fprintf(stderr, "frame probe: no %s to wrap\n", name);
        _exit(127);
    }
    return symbol;
}

/* A wrapper that times the real function; the symbol is looked up at its first call. */
#define TIMED(result, name, params, args)                              \
    result name params {                                               \
        static result(*real) params;                                   \
        if (real == NULL) real = (result(*) params)next_symbol(#name); \
        double entered = since_launch_ms();                            \
        result value = real args;                                      \
        note_call(#name, entered);                                     \
        return value;                                                  \
    }
#define TIMED_VOID(name, params, args)                               \
    void name params {                                               \
        static void(*real) params;                                   \
        if (real == NULL) real = (void(*) params)next_symbol(#name); \
        double entered = since_launch_ms();                          \
        real args;                                                   \
        note_call(#name, entered);                                   \
    }

TIMED(int, SDL_Init, (uint32_t flags), (flags))
TIMED(int, SDL_InitSubSystem, (uint32_t flags), (flags))
TIMED(void*, SDL_SetVideoMode, (int width, int height, int bpp, uint32_t flags), (width, height, bpp, flags))
TIMED(void*, SDL_LoadBMP_RW, (void* file, int free_file), (file, free_file))
TIMED(void*, SDL_JoystickOpen, (int index), (index))
TIMED(int, Mix_OpenAudio, (int frequency, uint16_t format, int channels, int chunk),
      (frequency, format, channels, chunk))
TIMED(void*, Mix_LoadWAV_RW, (void* file, int free_file), (file, free_file))
TIMED_VOID(glMatrixMode, (unsigned mode), (mode))
TIMED_VOID(glTexImage2D,
           (unsigned target, int level, int internal, int width, int height, int border, unsigned format, unsigned type,
            const void* pixels),
           (target, level, internal, width, height, border, format, type, pixels))
TIMED_VOID(glClear, (unsigned mask), (mask))
TIMED_VOID(glFinish, (void), ())

/* Reads the back buffer, the frame about to be presented: 1 if any pixel is not black. */
static int frame_is_visible(void) {
    if (real_read_pixels == NULL) real_read_pixels = dlsym(RTLD_DEFAULT, "glReadPixels");
    if (real_get_integerv == NULL) real_get_integerv = dlsym(RTLD_DEFAULT, "glGetIntegerv");
    if (real_read_pixels == NULL || real_get_integerv == NULL) return 1;
    int viewport[4] = {0, 0, 0, 0};
    real_get_integerv(PROBE_GL_VIEWPORT, viewport);
    size_t pixels = (size_t)viewport[2] * (size_t)viewport[3];
    if (pixels == 0) return 0;
    free(readback);
    readback = malloc(pixels * 4);
    if (readback == NULL) return 1;
    real_read_pixels(viewport[0], viewport[1], viewport[2], viewport[3], PROBE_GL_RGBA, PROBE_GL_UNSIGNED_BYTE,
                     readback);
    for (size_t i = 0; i < pixels; ++i) {
        if (readback[4 * i] != 0 || readback[4 * i + 1] != 0 || readback[4 * i + 2] != 0) return 1;
    }
    return 0;
}

void SDL_GL_SwapBuffers(void) {
    const int on_main = pthread_equal(pthread_self(), main_thread);
    int visible = 0;
    if (on_main && !seen_visible) {
        double start = now_seconds(CLOCK_MONOTONIC);
        visible = frame_is_visible();
        readback_seconds += now_seconds(CLOCK_MONOTONIC) - start;
    }
    double swap_start = now_seconds(CLOCK_MONOTONIC);
    double entered = since_launch_ms();
    real_swap();
    note_call("SDL_GL_SwapBuffers", entered);
    if (!on_main) return;
    if (presents++ == 0) {
        note_since_launch("first_present_after_exec_ms");
        if (exit_after_first_frame) _exit(0);
    }
    if (visible) {
        seen_visible = 1;
        free(readback); /* a whole frame: it would be counted in the game's memory */
        readback = NULL;
        note_since_launch("first_visible_present_after_exec_ms");
        note("presents_before_visible", presents - 1);
        if (exit_after_visible_frame) _exit(0);
    }
    double presented = now_seconds(CLOCK_MONOTONIC);
    note("swap_call", swap_start);
    note("swap_took_ms", (presented - swap_start) * 1e3);
    note("present", presented);
}

void SDL_Delay(uint32_t ms) {
    real_delay(ms);
    if (pthread_equal(pthread_self(), main_thread)) slept_since_poll = 1;
}

int SDL_PollEvent(void* event) {
    if (slept_since_poll && pthread_equal(pthread_self(), main_thread)) {
        slept_since_poll = 0;
        note("frame_start", now_seconds(CLOCK_MONOTONIC));
    }
    return real_poll(event);
}
