// Scores written inside a test of the music synthesiser.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "score.h"

namespace vorlank::test {

// The score the text describes, or an empty one and a failed test with the parser's message.
inline music::Score parse_or_fail(const std::string& text) {
    music::Score score;
    std::string error;
    EXPECT_TRUE(music::parse_score(text, "piece", score, error)) << error;
    return score;
}

}  // namespace vorlank::test
