// The parts of the score reader that its two files share: the tokens and items of
// pattern and track bodies, and the parser's state and error.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "score.h"

namespace vorlank::music {

struct Token {
    std::string text;
    int line = 0;
};

// One element of a pattern or track body.
struct Item {
    enum Kind { note, rest, tie, hit, ref, group } kind = note;
    int line = 0;
    int key = 0;         // note
    int64_t length = 0;  // note, rest, tie, hit; 0 keeps the current length
    double velocity = 1;
    std::string name;            // ref
    int transpose = 0;           // ref
    int count = 1;               // ref, group
    std::vector<Item> children;  // group
};

struct Block {
    std::string name;  // pattern name, or the instrument of a track
    int line = 0;
    std::vector<Token> body;
    std::vector<Item> items;
};

struct Parser {
    std::string file;
    std::string error;
    Score* score = nullptr;
    std::map<std::string, Block> patterns;
    std::vector<Block> tracks;

    bool fail(int line, const std::string& problem) {
        if (error.empty()) error = file + ":" + std::to_string(line) + ": " + problem;
        return false;
    }
};

// A name of letters, digits and underscores.
bool is_name(const std::string& s);

// True when the word would be read as a note, rest, tie or hit.
bool reads_as_note(const std::string& word);

// Splits one word of a body into tokens; brackets may touch their notes.
void split_brackets(std::string s, int line, std::vector<Token>& out);

// Turns a whole body's tokens into items, with [ ... ]N groups nested.
bool build_body(Parser& p, Block& block);

// Expands a track's items, with the patterns they use, into timed notes.
bool expand_track(Parser& p, const Block& block, bool drum, Track& track);

}  // namespace vorlank::music
