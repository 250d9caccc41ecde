/* Preloaded by run_all.sh into the real game and into the headless runner: counts the
 * bytes of every block that malloc and its relatives hand out and take back, whoever
 * asks (the game, SDL, the mixer, Mesa, libX11), and at exit writes the highest total
 * reached to the file VORLANK_HEAP_OUT:
 *   malloc_peak_bytes N
 * The blocks come from glibc's own allocator, so the process's memory is what it would
 * be without the probe; only the counting is added. Sizes are malloc_usable_size's, the
 * request rounded up as glibc does. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);
extern void* __libc_pvalloc(size_t size);
extern void __libc_free(void* block);

static size_t in_use = 0;
static size_t peak = 0;

static void counted(void* block) {
    if (block == NULL) return;
    const size_t now = __atomic_add_fetch(&in_use, malloc_usable_size(block), __ATOMIC_RELAXED);
    size_t seen = __atomic_load_n(&peak, __ATOMIC_RELAXED);
    while (now > seen && !__atomic_compare_exchange_n(&peak, &seen, now, 1, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

static void uncounted(void* block) {
    if (block != NULL) __atomic_sub_fetch(&in_use, malloc_usable_size(block), __ATOMIC_RELAXED);
}

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    counted(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    counted(block);
    return block;
}

void* realloc(void* block, size_t size) {
    /* The old block is uncounted first: once realloc returns it may belong to another thread. */
    const size_t old = block != NULL ? malloc_usable_size(block) : 0;
    __atomic_sub_fetch(&in_use, old, __ATOMIC_RELAXED);
    void* moved = __libc_realloc(block, size);
    if (moved != NULL) {
        counted(moved);
    } else if (block != NULL && size != 0) {
        __atomic_add_fetch(&in_use, old, __ATOMIC_RELAXED); /* failed: the old block stays */
    }
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return NULL;
    }
    return realloc(block, total);
}

void free(void* block) {
    uncounted(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    counted(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == NULL) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    void* block = __libc_valloc(size);
    counted(block);
    return block;
}

void* pvalloc(size_t size) {
    void* block = __libc_pvalloc(size);
    counted(block);
    return block;
}

__attribute__((destructor)) static void heap_probe_report(void) {
    const char* out = getenv("VORLANK_HEAP_OUT");
    if (out == NULL) return;
    const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char line[64];
    const int length = snprintf(line, sizeof line, "malloc_peak_bytes %zu\n", __atomic_load_n(&peak, __ATOMIC_RELAXED));
    if (length > 0) {
        const ssize_t written = write(fd, line, (size_t)length);
        (void)written; /* at exit there is nobody left to tell */
    }
    close(fd);
}
