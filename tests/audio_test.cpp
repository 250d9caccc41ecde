// Sound slots, channel use and pan volumes, and the calls on the one music stream.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "support/files.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

using test::write_file;

namespace headless = media::headless;

// At 22050 Hz this gives 2205 frames, enough to reach into a third 1024-frame mixer block. The
// channel timings checked below depend on that length.
constexpr uint32_t TONE_MS = 100;

// Appends the low bytes of value, least significant first, as WAV fields are stored: 22050
// (0x5622) in four bytes becomes 22 56 00 00. At most four bytes may be asked for, since a shift
// of 32 or more is undefined for uint32_t.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A mono 16-bit 22050 Hz WAV file of silence lasting milliseconds.
std::vector<uint8_t> wav_bytes(uint32_t milliseconds) {
    // Multiplying before dividing keeps short lengths exact: 22050 * 20 / 1000 is 441 frames, then
    // two bytes each. The product must fit 32 bits, which limits a tone to roughly 194 seconds.
    const uint32_t rate = 22050, data_size = rate * milliseconds / 1000 * 2;
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8
    // of the data chunk's header, then the samples.
    put_le(out, 36 + data_size, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, rate, 4);
    // Bytes per second, bytes per frame and bits per sample follow from one another for 16-bit
    // mono, so a change to one needs the others changed too.
    put_le(out, rate * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    put_le(out, data_size, 4);
    out.resize(out.size() + data_size, 0);
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state();
        // ctest runs each case in its own process at the same time as the others, so
        // every case writes its own files rather than rewriting ones another is loading.
        const std::string dir =
            ::testing::TempDir() + "audio_test_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        tone_a = dir + "_a.wav";
        tone_b = dir + "_b.wav";
        empty = dir + "_empty.wav";
        missing = dir + "_missing.wav";
        write_file(tone_a, wav_bytes(TONE_MS));
        write_file(tone_b, wav_bytes(TONE_MS));
        // This file exists but holds no bytes, so loading it fails on its content, while the
        // missing one fails on opening.
        write_file(empty, {});
        // A file left over from an earlier run would make the load succeed. The result is ignored
        // because normally there is nothing to remove.
        std::remove(missing.c_str());
    }

    std::string tone_a, tone_b, empty, missing;
};

// Left is 127 + pan and right is 127 - pan, each held within 0 to 254: pan -40 gives 87 and 167,
// pan 200 gives 254 and 0. The INT32 extremes need the pan limited before the sum, which would
// otherwise overflow.
TEST_F(AudioTest, PanSplitsVolumeBetweenTheSides) {
    struct Case {
        int32_t pan, left, right;
    };
    const Case cases[] = {
        {0, 127, 127},  {200, 254, 0},  {-40, 87, 167},      {127, 254, 0},
        {-127, 0, 254}, {-300, 0, 254}, {INT32_MAX, 254, 0}, {INT32_MIN, 0, 254},
    };
    load_sound(0, tone_a.c_str());
    for (const Case& c : cases) {
        // With the log emptied and eight channels free again, the play under test is entry 0 in
        // every case.
        headless::clear_played_sounds();
        headless::set_free_channels(8);
        play_sound_panned(0, c.pan);
        ASSERT_EQ(headless::played_sounds().size(), 1u) << "pan " << c.pan;
        EXPECT_EQ(headless::played_sounds()[0].left, c.left) << "pan " << c.pan;
        EXPECT_EQ(headless::played_sounds()[0].right, c.right) << "pan " << c.pan;
    }
}

TEST_F(AudioTest, NinthSoundInAFrameFindsNoChannel) {
    for (int32_t slot = 0; slot < 9; ++slot) load_sound(slot, (slot % 2 ? tone_b : tone_a).c_str());
    // Using the slot number as the pan gives each play its own left volume, which ties a logged
    // play to the call that made it.
    for (int32_t slot = 0; slot < 9; ++slot) play_sound_panned(slot, slot);
    // The reference is kept across the later plays, so the sizes checked further down include
    // them.
    const auto& played = headless::played_sounds();
    ASSERT_EQ(played.size(), 8u);
    for (int32_t slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(played[slot].chunk, sound_slots[slot].chunk) << "slot " << slot;
        EXPECT_EQ(played[slot].channel, slot);
        EXPECT_EQ(played[slot].left, 127 + slot);
    }

    // The mixer takes them up at its next callback (block 1, at 46.4 ms) and the tone's
    // 2205 frames last three 1024-frame blocks: the channels free once the callback of
    // block 3 has run, at 139.3 ms, whatever the tone's own 100 ms.
    EXPECT_EQ(played[0].first_frame, 1024u);
    headless::advance_ticks(139);
    play_sound_panned(8, 0);
    EXPECT_EQ(played.size(), 8u);
    // At 139 ms all eight channels are still held, so the play is dropped, not queued. One more
    // tick passes 139.3 ms and the same call gets channel 0, starting with block 4 at frame 4096.
    headless::advance_ticks(1);
    play_sound_panned(8, 0);
    ASSERT_EQ(played.size(), 9u);
    EXPECT_EQ(played.back().chunk, sound_slots[8].chunk);
    EXPECT_EQ(played.back().channel, 0);
    EXPECT_EQ(played.back().first_frame, 4u * 1024u);
}

TEST_F(AudioTest, ASoundWithinOneBlockHoldsItsChannelOnlyUntilTheNextCallback) {
    // Derived from tone_a, so the name stays unique to this test's process.
    const std::string blip = tone_a + "_blip.wav";
    write_file(blip, wav_bytes(20));  // 441 frames
    load_sound(0, blip.c_str());
    headless::set_ticks(40);  // block 1's callback runs at 46.4 ms
    play_sound_panned(0, 0);
    play_sound_panned(0, 0);  // still waiting for that callback: a second channel
    // 46 ms is still just before the callback at 46.4 ms, so both earlier plays hold their
    // channels and this one takes channel 2. At 47 ms all three have been mixed and the next play
    // waits for block 2, at frame 2048.
    headless::set_ticks(46);
    play_sound_panned(0, 0);
    headless::set_ticks(47);
    play_sound_panned(0, 0);  // mixed whole by then: channel 0 again
    const auto& played = headless::played_sounds();
    ASSERT_EQ(played.size(), 4u);
    const int channels[] = {0, 1, 2, 0};
    const uint64_t first_frames[] = {1024, 1024, 1024, 2048};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(played[i].channel, channels[i]) << "play " << i;
        EXPECT_EQ(played[i].first_frame, first_frames[i]) << "play " << i;
    }
}

TEST_F(AudioTest, BusyChannelsLeaveOnlyTheFreeOnes) {
    load_sound(4, tone_a.c_str());
    // With two channels free, the third play of the same slot is dropped. The first two show that
    // one slot can sound on several channels at once.
    headless::set_free_channels(2);
    for (int i = 0; i < 3; ++i) play_sound_panned(4, 0);
    ASSERT_EQ(headless::played_sounds().size(), 2u);
    EXPECT_EQ(headless::played_sounds()[1].channel, 1);
}

TEST_F(AudioTest, ReloadingASlotReleasesWhatItHeld) {
    struct Case {
        // A pointer to the fixture's path, so that the path itself also tells the cases apart in
        // failure messages.
        const std::string* second;
        int32_t loaded_after;
    };
    const Case cases[] = {{&tone_b, 1}, {&missing, 0}, {&empty, 0}};
    for (const Case& c : cases) {
        // The failing cases expect an empty play log, so the play made by the first case must not
        // carry over.
        test::reset_game_state();
        load_sound(7, tone_a.c_str());
        ASSERT_EQ(sound_slots[7].loaded, 1);
        // Copied before the second load, which replaces the slot's contents. The old chunk must be
        // released even when the new file cannot be loaded.
        const media::Chunk first = sound_slots[7].chunk;
        load_sound(7, c.second->c_str());
        EXPECT_TRUE(headless::chunk_released(first)) << *c.second;
        EXPECT_EQ(sound_slots[7].loaded, c.loaded_after) << *c.second;
        play_sound_panned(7, 0);
        if (c.loaded_after == 1) {
            ASSERT_EQ(headless::played_sounds().size(), 1u);
            EXPECT_EQ(headless::played_sounds()[0].path, tone_b);
        } else {
            EXPECT_TRUE(headless::played_sounds().empty()) << "an empty slot plays nothing";
        }
    }
}

TEST_F(AudioTest, SlotsOutsideTheTableAreIgnored) {
    // SOUND_SLOTS is one past the last valid index, so this and -1 test both edges of the range
    // check.
    load_sound(SOUND_SLOTS, tone_a.c_str());
    load_sound(-1, tone_a.c_str());
    play_sound_panned(SOUND_SLOTS, 0);
    play_sound_panned(-1, 0);
    play_sound_panned(3, 0);  // never loaded
    EXPECT_TRUE(headless::played_sounds().empty());
}

TEST_F(AudioTest, MusicCallsActOnTheOneStream) {
    const std::string song = ::testing::TempDir() + "audio_test_song.ogg";
    // Only the four-byte Ogg page marker with no audio behind it, which is enough for the headless
    // backend to report a loaded stream.
    write_file(song, {'O', 'g', 'g', 'S'});
    load_music(song.c_str());
    EXPECT_NE(music_stream, nullptr);
    play_music_loop();
    fade_out_music();
    EXPECT_NE(music_stream, nullptr) << "a fade leaves the stream loaded";
    halt_music();
    free_music();
    EXPECT_EQ(music_stream, nullptr);
    // A failed load leaves the stream null, yet the attempt still appears in the log.
    load_music(missing.c_str());
    EXPECT_EQ(music_stream, nullptr);
    // The whole log is compared, so an extra, missing or reordered backend call fails the test.
    EXPECT_EQ(headless::music_log(),
              (std::vector<std::string>{"load " + song, "play -1", "fade 250", "halt", "free", "load " + missing}));
}

}  // namespace
}  // namespace vorlank
