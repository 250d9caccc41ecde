/* How fast this machine runs one core right now, in two plain references: a chain of
 * dependent adds (one cycle each on any x86-64 of the last decade: the clock) and a chase
 * of dependent loads through 256 KiB in a random order (the second-level cache's latency,
 * where the world update's tables live). On a shared or virtual machine the same binary's
 * figures move with the host's other work; these, printed before and after the
 * benchmarks, say by how much.
 *
 *   vorlank_speed_probe    prints "N.NNN ns per dependent add, N.NN ns per load through 256 KiB"
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double add_chain(void) {
    const uint64_t iterations = 400000000u;
    double best = 1e9;
    uint64_t sum = 0;
    for (int round = 0; round < 3; ++round) { /* the best of three: the pace, not a hiccup */
        const double start = seconds();
        uint64_t x = (uint64_t)round;
        for (uint64_t i = 0; i < iterations; ++i) {
            x += i;
            __asm__ volatile("" : "+r"(x)); /* keeps the chain: one add an iteration */
        }
        const double elapsed = seconds() - start;
        if (elapsed < best) best = elapsed;
        sum += x;
    }
    if (sum == 1) puts("");
    return best * 1e9 / (double)iterations;
}

static double load_chain(void) {
    enum { SLOTS = 32768, STEPS = 40000000 }; /* 32768 eight-byte slots: 256 KiB */
    uint64_t* next = malloc(SLOTS * sizeof *next);
    uint32_t* order = malloc(SLOTS * sizeof *order);
    if (next == NULL || order == NULL) return 0.0;
    uint64_t seed = 88172645463325252u;
    for (uint32_t i = 0; i < SLOTS; ++i) order[i] = i;
    for (uint32_t i = SLOTS - 1; i > 0; --i) { /* one cycle through every slot */
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const uint32_t j = (uint32_t)(seed % (i + 1));
        const uint32_t t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    for (uint32_t i = 0; i < SLOTS; ++i) next[order[i]] = order[(i + 1) % SLOTS];
    double best = 1e9;
    uint64_t at = 0;
    for (int round = 0; round < 3; ++round) {
        const double start = seconds();
        for (uint32_t i = 0; i < STEPS; ++i) at = next[at];
        const double elapsed = seconds() - start;
        if (elapsed < best) best = elapsed;
    }
    if (at == SLOTS) puts("");
    free(next);
    free(order);
    return best * 1e9 / STEPS;
}

int main(void) {
    const double add = add_chain();
    const double load = load_chain();
    printf("%.3f ns per dependent add, %.2f ns per load through 256 KiB\n", add, load);
    return 0;
}
