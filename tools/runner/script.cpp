// Reading the runner's text scripts: a magic line, the options, then run-length lines
// of held buttons.
#include "script.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/save.h"

namespace vorlank::runner {

namespace {

// Turns script text into a Script, line by line, and stops at the first problem. parse_script
// strips the comment, splits the line into words and uses the first one to choose between the
// magic line, a frame line and an option. The small readers below check one word each and must
// accept it whole. An empty problem string means all is well so far, and it steers both the loop
// and the result. Options have to come before the frames.
constexpr int32_t STAGE_INDEX_MAX = 3;  // 3 is the completed run: straight to the results

std::string strip_comment(const std::string& line) {
    // Without a '#', find gives npos and substr keeps the whole line.
    std::string text = line.substr(0, line.find('#'));
    const size_t end = text.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

template <typename Number>
bool read_number(const std::string& word, Number& value) {
    if (word.empty()) return false;
    const char* end = word.data() + word.size();
    auto [stop, problem] = std::from_chars(word.data(), end, value);
    // The whole word must be used up, so "12x" fails, as does a number too large for the type.
    // value may have been changed even when the result is false.
    return problem == std::errc() && stop == end;
}

bool read_buttons(const std::string& word, uint8_t& held) {
    held = 0;
    if (word == "-") return true;
    for (char letter : word) {
        const char* found = std::strchr(BUTTON_LETTERS, letter);
        // strchr also finds the terminating zero of the letters, so a zero character in the word
        // needs its own test.
        if (letter == '\0' || found == nullptr) return false;
        // The position of the letter is its bit: "RJ" sets bits 1 and 4, which makes 18.
        const uint8_t bit = static_cast<uint8_t>(1u << (found - BUTTON_LETTERS));
        if ((held & bit) != 0) return false;  // a letter twice is a typo, not a stronger press
        held |= bit;
    }
    return !word.empty();
}

// problem must be empty on entry, since the result is judged by it alone.
bool read_option(const std::string& key, const std::string& value, Script& script, std::string& problem) {
    if (key == "seed") {
        if (!read_number(value, script.seed)) problem = "seed must be a number 0..4294967295";
    } else if (key == "difficulty") {
        // The number is read first; the range tests run only when that worked.
        if (!read_number(value, script.difficulty) || script.difficulty < 0 || script.difficulty >= DIFFICULTIES) {
            problem = "difficulty must be 0, 1 or 2";
        }
    } else if (key == "start") {
        if (value == "logo") {
            script.start = StartPoint::logo;
        } else if (value == "title") {
            script.start = StartPoint::title;
        } else if (value == "gameplay") {
            script.start = StartPoint::gameplay;
        } else {
            problem = "start must be logo, title or gameplay";
        }
    } else if (key == "stage") {
        if (!read_number(value, script.stage) || script.stage < 0 || script.stage > STAGE_INDEX_MAX) {
            problem = "stage must be 0..3";
        }
    } else {
        problem = "unknown option '" + key + "'";
    }
    return problem.empty();
}

}  // namespace

std::string button_letters(uint8_t held) {
    std::string letters;
    for (int32_t b = 0; b < SCRIPT_BUTTONS; ++b) {
        // Letters come out in the order of BUTTON_LETTERS, so "JR" read and written again is "RJ".
        // Bits 6 and 7 are ignored.
        if ((held >> b) & 1u) letters += BUTTON_LETTERS[b];
    }
    return letters.empty() ? "-" : letters;
}

bool parse_script(const std::string& text, Script& script, std::string& error) {
    // Clears what an earlier parse left. After a failure the script holds whatever was read up to
    // the bad line.
    script = Script{};
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    bool magic_seen = false;
    std::vector<std::string> options_seen;
    std::string problem;
    while (problem.empty() && std::getline(lines, line)) {
        // Blank and comment lines are counted as well, so the number in an error matches the text
        // file.
        ++number;
        std::istringstream words(strip_comment(line));
        std::string first, second, extra;
        // Nothing is left after stripping, so the line is skipped, even ahead of the magic line.
        if (!(words >> first)) continue;
        words >> second >> extra;
        if (!magic_seen) {
            int32_t version = 0;
            if (first != SCRIPT_MAGIC || !read_number(second, version)) {
                problem = std::string("the script must start with '") + SCRIPT_MAGIC + " " +
                          std::to_string(SCRIPT_VERSION) + "'";
            } else if (version != SCRIPT_VERSION) {
                problem = "version " + second + " is not known (this runner reads version " +
                          std::to_string(SCRIPT_VERSION) + ")";
            }
            magic_seen = true;
        } else if (second.empty() || !extra.empty()) {
            problem = "expected two words, '<count> <buttons>' or '<option> <value>'";
        } else if (first[0] >= '0' && first[0] <= '9') {
            uint64_t count = 0;
            uint8_t held = 0;
            // A first word starting with a digit is always taken as a count, so "3x" is reported
            // as a bad count and not as an unknown option.
            if (!read_number(first, count) || count == 0) {
                problem = "frame count '" + first + "' must be a positive number";
            } else if (!read_buttons(second, held)) {
                problem = "buttons '" + second + "' must be letters of LRUDJA, each once, or '-'";
            } else if (count > SCRIPT_MAX_FRAMES - script.frames.size()) {
                problem = "more than " + std::to_string(SCRIPT_MAX_FRAMES) + " frames";
            } else {
                // The limit was tested by subtracting the frames already stored, which never
                // exceed it, so a huge count cannot wrap the test.
                script.frames.insert(script.frames.end(), count, held);
            }
        } else if (!script.frames.empty()) {
            problem = "option '" + first + "' after the first frame line";
        } else if (std::find(options_seen.begin(), options_seen.end(), first) != options_seen.end()) {
            problem = "option '" + first + "' given twice";
        } else {
            options_seen.push_back(first);
            // The returned bool is not needed, because problem carries the outcome to the loop
            // condition.
            read_option(first, second, script, problem);
        }
    }
    if (problem.empty() && !magic_seen) problem = "the script is empty";
    if (problem.empty()) return true;
    error = "line " + std::to_string(number) + ": " + problem;
    return false;
}

bool read_script_file(const char* path, Script& script, std::string& error) {
    std::ostringstream text;
    if (std::strcmp(path, "-") == 0) {
        text << std::cin.rdbuf();
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            // This error has no line number, and script is left untouched, unlike after a failed
            // parse.
            error = "cannot be read";
            return false;
        }
        text << file.rdbuf();
    }
    return parse_script(text.str(), script, error);
}

}  // namespace vorlank::runner
