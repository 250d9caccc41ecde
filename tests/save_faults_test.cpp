// Failures of single steps of the save's replacement, made by standing in for the system
// calls in this test's own binary: each gives one line with its reason, the old file is
// kept whole, the record stays in memory and the next save writes it. A refused mode
// change alone does not stop the write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/save.h"
#include "support/save_files.h"

namespace {

enum class Fault { NONE, FCHMOD, FSYNC, RENAME };
Fault armed = Fault::NONE;
int armed_errno = 0;

bool fails(Fault fault) {
    if (armed != fault) return false;
    errno = armed_errno;
    return true;
}

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    if (fails(Fault::FCHMOD)) return -1;
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

extern "C" int fsync(int fd) {
    if (fails(Fault::FSYNC)) return -1;
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (fails(Fault::RENAME)) return -1;
    return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace vorlank {
namespace {

using test::encoded;
using test::read_file;

TEST(SaveFaults, EachFailedStepIsSaidOnceAndTheNextSaveWrites) {
    struct Case {
        const char* what;
        Fault fault;
        int error;
        bool written;  // with the fault armed
        const char* said;
    };
    const Case cases[] = {
        {"mode refused", Fault::FCHMOD, EPERM, true,
         "save: its permissions could not be kept: Operation not permitted\n"},
        {"fsync failed", Fault::FSYNC, EIO, false,
         "save: not written: Input/output error; the new scores are kept and written at the next save\n"},
        {"rename failed", Fault::RENAME, ENOSPC, false,
         "save: not written: No space left on device; the new scores are kept and written at the next save\n"},
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    char pattern[] = "/tmp/vorlank-save-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::current_path(pattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData old{};
        set_default_save(old);
        old.high_scores[1][0] = 90000;
        test::write_file(SAVE_PATH, encoded(old));
        ASSERT_EQ(::chmod(SAVE_PATH, 0640), 0);
        load_save();
        ASSERT_EQ(insert_score(1, 95000), 0);
        const std::vector<uint8_t> fresh = encoded(save_data);

        armed = c.fault;
        armed_errno = c.error;
        testing::internal::CaptureStderr();
        write_save();
        write_save();  // the same failure again says nothing more
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(read_file(SAVE_PATH), c.written ? fresh : encoded(old));
        EXPECT_EQ(save_data.high_scores[1][0], 95000);

        armed = Fault::NONE;
        testing::internal::CaptureStderr();
        write_save();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(read_file(SAVE_PATH), fresh);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
        std::filesystem::remove(SAVE_PATH);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace vorlank
