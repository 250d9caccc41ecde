// Two or more games on one save: each child process is one game with its own record in
// memory, and whatever order their writes come in, the file ends with every score each
// of them entered (none twice) and every unlock either earned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/save.h"
#include "support/save_files.h"

namespace vorlank {
namespace {

using test::encoded;
using test::file_record;
using test::read_file;

// A pipe one side waits on until the other lets it go.
struct Gate {
    int fds[2] = {-1, -1};
    Gate() {
        if (pipe(fds) != 0) std::abort();
    }
    ~Gate() {
        close(fds[0]);
        close(fds[1]);
    }
    void open(int waiters = 1) {
        for (int i = 0; i < waiters; ++i) {
            if (write(fds[1], "g", 1) != 1) std::abort();
        }
    }
    void wait() {
        char byte;
        if (read(fds[0], &byte, 1) != 1) std::_Exit(90);
    }
};

// Runs body as a game of its own; its exit status is body's result.
template <typename Body>
pid_t start_game(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a write that blocks must fail the test, not hang it
        std::_Exit(body());
    }
    return child;
}

int finish(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SaveSharing : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlank-save-sharing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_cwd_;
};

// Game B loads the save, game A then plays a whole EASY run and writes it, and B, still
// holding the record it loaded, writes next (leaving its ranking page, or after a run of
// its own), then once more on its way through the logo.
TEST_F(SaveSharing, AnEarlierGameWritingLastKeepsTheOthersRun) {
    struct Case {
        const char* what;
        int32_t b_difficulty;  // -1: B enters nothing
        int32_t b_score;
    };
    const Case cases[] = {
        {"B only leaves its ranking page", -1, 0}, {"B clears NORMAL", 1, 47000},
        {"B beats A's EASY score", 0, 70000},      {"B ties A's EASY score", 0, 61250},
        {"B's score misses the table", 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData start{};
        set_default_save(start);
        start.reserved[9] = 77;
        test::write_file(SAVE_PATH, encoded(start));

        // Both runs entered into one record, as one game playing both would have it.
        save_data = start;
        save_data.cleared[0] = 1;
        insert_score(0, 61250);
        if (c.b_difficulty >= 0) {
            save_data.cleared[c.b_difficulty] = 1;
            insert_score(c.b_difficulty, c.b_score);
        }
        const SaveData expected = save_data;

        Gate loaded, go;
        const pid_t b = start_game([&] {
            load_save();
            loaded.open();
            go.wait();
            if (c.b_difficulty >= 0) {
                save_data.cleared[c.b_difficulty] = 1;
                insert_score(c.b_difficulty, c.b_score);
            }
            write_save();
            // What B now shows is what the file holds.
            if (encoded(save_data) != read_file(SAVE_PATH)) return 4;
            write_save();
            return 0;
        });
        loaded.wait();
        const pid_t a = start_game([] {
            load_save();
            save_data.cleared[0] = 1;
            return insert_score(0, 61250) == 0 ? (write_save(), 0) : 5;
        });
        EXPECT_EQ(finish(a), 0);
        go.open();
        EXPECT_EQ(finish(b), 0);
        const SaveData now = file_record();
        EXPECT_EQ(encoded(now), encoded(expected));
        EXPECT_EQ(now.high_scores[0][0], c.b_score == 70000 ? 70000 : 61250);
        EXPECT_EQ(now.cleared[0], 1);
        EXPECT_EQ(now.reserved[9], 77);
    }
}

// Nine games load the same save, then enter a score each and write at once, each twice.
// With three per difficulty every score must reach the table: one lost or one counted
// twice pushes another out.
TEST_F(SaveSharing, ManyGamesWritingAtOnceLoseNothing) {
    constexpr int GAMES = 9;
    constexpr int ROUNDS = 15;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(SAVE_PATH);
        SaveData start{};
        set_default_save(start);
        test::write_file(SAVE_PATH, encoded(start));
        Gate loaded, go;
        std::vector<pid_t> games;
        for (int g = 0; g < GAMES; ++g) {
            games.push_back(start_game([&, g] {
                load_save();
                loaded.open();
                go.wait();
                const int32_t difficulty = g % DIFFICULTIES;
                // One game per difficulty earns its unlock.
                if (g < DIFFICULTIES) save_data.cleared[difficulty] = 1;
                insert_score(difficulty, 10000 + 1000 * g + round);
                write_save();
                write_save();
                return 0;
            }));
        }
        for (int g = 0; g < GAMES; ++g) loaded.wait();
        go.open(GAMES);
        for (const pid_t game : games) EXPECT_EQ(finish(game), 0);

        const SaveData now = file_record();
        for (int32_t d = 0; d < DIFFICULTIES; ++d) {
            EXPECT_EQ(now.cleared[d], 1) << "difficulty " << d;
            for (int32_t r = 0; r < SCORE_ROWS; ++r) {
                const int g = d + DIFFICULTIES * (SCORE_ROWS - 1 - r);  // the best is the last game's
                EXPECT_EQ(now.high_scores[d][r], 10000 + 1000 * g + round) << "difficulty " << d << " row " << r;
            }
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
    }
}

// A game that holds the lock for good (stopped in the middle of its write, say) costs the
// other a moment and one line, never the game: the record waits for the next save.
TEST_F(SaveSharing, ALockNeverLetGoIsWaitedOnOnlyAMoment) {
    SaveData start{};
    set_default_save(start);
    test::write_file(SAVE_PATH, encoded(start));
    load_save();
    insert_score(1, 55000);
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    // Held by a process of its own, as another game would hold it.
    Gate locked, done;
    const pid_t holder = start_game([&] {
        if (flock(directory, LOCK_EX) != 0) return 3;
        locked.open();
        done.wait();
        return 0;
    });
    locked.wait();
    testing::internal::CaptureStderr();
    write_save();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "save: not written: another game kept it locked; the new scores are kept and written at the next save\n");
    EXPECT_EQ(read_file(SAVE_PATH), encoded(start));
    done.open();
    EXPECT_EQ(finish(holder), 0);
    ::close(directory);
    write_save();
    EXPECT_EQ(file_record().high_scores[1][0], 55000);
}

}  // namespace
}  // namespace vorlank
