// vorlank-music: renders a piece of note data (assets/music/*.txt) to a looping
// OGG Vorbis file for the game, and measures what it made.
//   vorlank-music <piece.txt> <out.ogg> [--wav <out.wav>] [--report]
//   vorlank-music --check <file.ogg>...
// --report prints the rendered loop's measurements; --check decodes finished files
// and prints the same for what a player would actually hear.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "encode.h"
#include "levels.h"
#include "score.h"
#include "synth.h"

namespace {

using namespace vorlank::music;

constexpr double MAX_PIECE_SECONDS = 600;  // a loop longer than this is a mistake in the source

int usage() {
    std::fprintf(stderr,
                 "usage: vorlank-music <piece.txt> <out.ogg> [--wav <out.wav>] [--report]\n"
                 "       vorlank-music --check <file.ogg>...\n");
    return 2;
}

int check(int argc, char** argv) {
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        Pcm pcm;
        if (!decode_ogg(argv[i], pcm)) {
            std::fprintf(stderr, "vorlank-music: %s: not a stereo OGG Vorbis file\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("%s: %s\n", argv[i], describe(measure(pcm)).c_str());
    }
    return status;
}

// The tune against each part, its most repeated section, the thin stretch and the
// phrases' levels: what shows whether the tune leads and the sections differ.
void report_form(const Score& score, const Pcm& pcm, double scale) {
    const Balance b = tune_balance(score);
    if (b.has_tune) {
        const Stretch tune = quietest_tune(score, scale);
        std::printf(
            "  tune: at its thinnest %.1f dB under the rms at %.2f s; under one part in %.0f %% of its "
            "beats, under the rest together in %.0f %%\n  parts against the tune:",
            20 * std::log10(measure(pcm).rms / std::max(tune.rms, 1e-9)), tune.at, 100 * b.under_share,
            100 * b.under_rest);
        for (const Part& p : b.parts) std::printf(" %s %+.1f", p.name.c_str(), p.db);
        std::printf(" dB\n");
    } else {
        std::printf("  no voice is named as the tune\n");
    }
    const Repeat r = most_repeated_section(score);
    const Thin thin = thin_stretch(pcm);
    std::printf("  most repeated section: bars %d-%d, %d times; thin stretch %.1f s (%.1f bars) from %.2f s; %s\n",
                r.bar + 1, r.bar + SECTION_BARS, r.times, thin.seconds, thin.seconds / bar_seconds(score), thin.from,
                closes_home(score) ? "closes on a full cadence home" : "leads back into its start");
    std::printf("  phrases of %d bars (dB against the rms):", PHRASE_BARS);
    for (double d : phrase_levels(pcm, bar_seconds(score))) std::printf(" %+.1f", d);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--check") return check(argc, argv);
    if (argc < 3) return usage();
    const std::string source = argv[1], ogg_path = argv[2];
    std::string wav_path;
    bool report = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wav" && i + 1 < argc) wav_path = argv[++i];
        else if (arg == "--report") report = true;
        else return usage();
    }

    Score score;
    std::string error;
    if (!read_score(source, score, error)) {
        std::fprintf(stderr, "vorlank-music: %s\n", error.c_str());
        return 1;
    }
    const double seconds = score.beats * 60.0 / score.tempo;
    if (seconds > MAX_PIECE_SECONDS) {
        std::fprintf(stderr, "vorlank-music: %s: the piece lasts %.0f s, more than %.0f\n", source.c_str(), seconds,
                     MAX_PIECE_SECONDS);
        return 1;
    }
    Pcm pcm = render_loop(score);
    remove_dc(pcm);
    const double scale = level(pcm);
    if (report) {
        const Levels m = measure(pcm, bar_seconds(score));
        const Stretch tune = quietest_melody(score, scale);
        std::printf("%s: %s; melody at its thinnest %.1f dB under the rms at %.2f s\n", source.c_str(),
                    describe(m).c_str(), 20 * std::log10(m.rms / std::max(tune.rms, 1e-9)), tune.at);
        report_form(score, pcm, scale);
    }

    const auto ogg = encode_ogg(pcm, score.title);
    if (ogg.empty() || !write_file(ogg_path, ogg)) {
        std::fprintf(stderr, "vorlank-music: %s: cannot encode or write\n", ogg_path.c_str());
        return 1;
    }
    if (!wav_path.empty() && !write_file(wav_path, encode_wav(pcm))) {
        std::fprintf(stderr, "vorlank-music: %s: cannot write\n", wav_path.c_str());
        return 1;
    }
    return 0;
}
