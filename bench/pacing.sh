# shellcheck shell=bash
# Sourced by the benchmark scripts: the pacing of the times that bench/frame_probe.c notes.

# Pacing of a list of times (seconds, one a line): the share of intervals within 1 ms of
# the 17, 17, 16 ms rhythm (the phase is not visible from outside, so the alignment with
# the most matches is taken) and the share within 1 ms of 16.67 ms. Prints
# "intervals on_rhythm% near_mean%".
pacing() {
  awk '
    { t[n++] = $1 * 1000 }
    END {
      best = 0; near = 0
      for (phase = 0; phase < 3; ++phase) {
        ok = 0
        for (i = 1; i < n; ++i) {
          want = ((i + phase) % 3 == 0) ? 16 : 17
          d = t[i] - t[i - 1] - want
          if (d >= -1 && d <= 1) ++ok
        }
        if (ok > best) best = ok
      }
      for (i = 1; i < n; ++i) { d = t[i] - t[i - 1] - 1000 / 60; if (d >= -1 && d <= 1) ++near }
      if (n < 2) { print 0, 0, 0; exit }
      printf "%d %.2f %.2f\n", n - 1, 100 * best / (n - 1), 100 * near / (n - 1)
    }'
}

# The probe's lines of one kind between two line numbers of its file.
probe_times() { sed -n "$(($2 + 1)),$3p" "$1" | awk -v what="$4" '$1 == what { print $2 }'; }

# The median and the 95th percentile of numbers, one a line: "p50 p95".
median_p95() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan nan"; else printf "%.2f %.2f\n", v[int(NR * 0.5) + 1], v[int(NR * 0.95) + 1] }'; }
