/*
 * Checks that probing and CAF decoding give the right lengths and samples for good audio bytes and
 * an empty result for bad ones. The input comes from the fixture builders, joined in one test by
 * sound files from the source tree when these exist. Expected lengths follow by arithmetic from
 * the builders' arguments, and the damage tables use byte offsets into the exact layout the
 * builders write, so a change to a fixture's header means new offsets here. Later tests compare
 * the two probe depths, then file and memory probes, and the last two feed in randomly mutated
 * bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "toolkit/media/AudioFile.h"
#include "toolkit/media/AudioFixtures.h"

using tk::AudioFileInfo;

TEST(AudioFile, ProbesTheLengthOfEachFormat) {
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
        AudioFileInfo::Format format;
        double duration;
    };
    // Interleaved samples: 8820 values over 2 channels make 4410 frames, which at 44100 Hz last
    // the 0.1 s expected below.
    std::vector<double> stereo(2 * 4410, 0.25);
    Case cases[] = {
        {"wav mono", fixtures::wav(0.5), AudioFileInfo::Format::Wav, 0.5},
        {"wav stereo 44.1k", fixtures::wav(0.25, 44100, 2), AudioFileInfo::Format::Wav, 0.25},
        {"caf", fixtures::caf(0.3), AudioFileInfo::Format::Caf, 0.3},
        {"caf stereo float", fixtures::caf(stereo, 44100, 2, 32, true, true),
         AudioFileInfo::Format::Caf, 0.1},
        // The info frame carries no audio and is not counted.
        {"mp3 with info frame", fixtures::mp3Frames(10), AudioFileInfo::Format::Mp3,
         10 * 1152 / 44100.0},
        {"mp3 bare", fixtures::mp3Frames(7, false, false), AudioFileInfo::Format::Mp3,
         7 * 1152 / 44100.0},
        // The last page's position counts; a page that ends no packet does not.
        {"ogg vorbis", fixtures::oggVorbis(0.75, 16000), AudioFileInfo::Format::OggVorbis, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = tk::probeAudioData(c.bytes);
        // Must stop the test here, as the next lines read through the result.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->format, c.format);
        EXPECT_NEAR(info->duration, c.duration, 1e-6);
    }
}

TEST(AudioFile, DecodesEveryLinearPcmLayoutOfCaf) {
    const std::vector<double> samples{0.0, 0.5, -0.5, 0.99};
    struct Case {
        int bits;
        bool isFloat;
        bool littleEndian;
    };
    // Byte order means nothing for 8-bit samples, so that width appears once.
    Case cases[] = {{8, false, false}, {16, false, false}, {16, false, true}, {24, false, false},
                    {32, false, true}, {32, true, false},  {32, true, true},  {64, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.isFloat ? " float" : " int")
                                        << (c.littleEndian ? " LE" : " BE"));
        auto pcm =
            tk::decodeCaf(fixtures::caf(samples, 22050, 1, c.bits, c.isFloat, c.littleEndian));
        ASSERT_TRUE(pcm);
        EXPECT_EQ(pcm->sampleRate, 22050);
        ASSERT_EQ(pcm->samples.size(), samples.size());
        // 8-bit keeps less precision than the others.
        int tolerance = c.bits == 8 ? 300 : 2;
        // The decoder's output is 16-bit whatever the source width, so the inputs are scaled by
        // 32767. One 8-bit step is worth about 256 on that scale, which is why 300 is allowed
        // there: 0.99 is stored as 126 of 127.
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR(pcm->samples[i], samples[i] * 32767, tolerance) << i;
    }
}

TEST(AudioFile, RejectsDamagedAndTruncatedFiles) {
    auto wav = fixtures::wav(0.2);
    auto caf = fixtures::caf(0.2);
    auto mp3 = fixtures::mp3Frames(8);
    auto ogg = fixtures::oggVorbis(0.5);
    // Takes its bytes by value, so the intact original can serve for the next entry. The min keeps
    // resize from ever lengthening a file with zeros.
    auto cut = [](fixtures::Bytes b, size_t keep) {
        b.resize(std::min(keep, b.size()));
        return b;
    };
    // Overwrites one byte of a copy. The offset is not checked, so it must lie inside the file.
    auto poke = [](fixtures::Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    // Offsets follow the fixtures' layouts. A WAV header is 44 bytes with the channel count at 22;
    // CAF samples start at 68 and its format tag at 28. In the MP3, 30 bytes of tag and three
    // 417-byte frames (info and two audio) precede the damaged frame, whose third byte holds the
    // bitrate. An Ogg page has 28 bytes before its body, and the channel count is 11 bytes into
    // the first body. The last page is 128 bytes, so cutting 127 leaves one byte of it.
    std::vector<std::pair<const char*, fixtures::Bytes>> damaged = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"wav cut in the data", cut(wav, wav.size() / 2)},
        {"wav header only", cut(wav, 44)},
        {"wav with no channels", poke(wav, 22, 0)},
        {"caf cut in the data", cut(caf, caf.size() - 3)},
        {"caf cut in desc", cut(caf, 30)},
        {"caf compressed", poke(caf, 28, 'a')},  // 'lpcm' -> 'apcm'
        {"caf of no frames", cut(caf, 68)},
        {"mp3 cut in a frame", cut(mp3, mp3.size() - 100)},
        {"mp3 cut at a frame boundary", cut(mp3, mp3.size() - 417 * 2)},
        {"mp3 bad bitrate", poke(mp3, 30 + 417 * 3 + 2, 0xF0)},
        {"ogg of another codec", poke(ogg, 28, 'x')},
        {"ogg of no channels", poke(ogg, 28 + 11, 0)},
        {"ogg cut in its header", cut(ogg, 40)},
        {"ogg with no position", cut(ogg, ogg.size() - 127)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(tk::probeAudioData(bytes));
        // Holds for the WAV, MP3 and Ogg entries too, since those are not CAF at all.
        EXPECT_FALSE(tk::decodeCaf(bytes));
    }
}

// A header probe takes an encoder's frame count for the length, so a song
// opens without its megabytes being walked; what lies past the header is
// checked by a whole probe later. A file too short for the declared stream
// is refused by both.
TEST(AudioFile, AHeaderProbeTrustsTheEncodersCountsWithinTheFile) {
    auto mp3 = fixtures::mp3Frames(8);
    auto badFrame = mp3;
    badFrame[30 + 417 * 3 + 2] = 0xF0;
    auto cut = mp3;
    // Drops the last frame. The info frame still declares 9 * 417 = 3753 bytes, but only 3336
    // follow the tag.
    cut.resize(mp3.size() - 417);
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
        bool headerAccepts;
        bool wholeAccepts;
        // The wholeStreamChecked value expected of the header probe; not looked at when that probe
        // refuses the bytes.
        bool headerChecksAll;
    };
    Case cases[] = {
        {"intact", mp3, true, true, false},
        {"no info frame: walked anyway", fixtures::mp3Frames(8, false), true, true, true},
        {"a damaged frame past the header", badFrame, true, false, false},
        {"cut short of the declared bytes", cut, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = tk::probeAudioData(c.bytes, tk::ProbeDepth::Header);
        auto whole = tk::probeAudioData(c.bytes);
        ASSERT_EQ(bool(header), c.headerAccepts);
        EXPECT_EQ(bool(whole), c.wholeAccepts);
        if (!header)
            continue;
        // Eight frames, not nine: the info frame adds nothing to the length. The damaged file
        // reports the same, as its count is still the declared one.
        EXPECT_NEAR(header->duration, 8 * 1152 / 44100.0, 1e-9);
        EXPECT_EQ(header->wholeStreamChecked, c.headerChecksAll);
        if (whole) {
            EXPECT_TRUE(whole->wholeStreamChecked);
        }
    }
}

// A file's header probe reads the start of the file only, where it can;
// it must come to what a probe of the whole file's bytes comes to.
TEST(AudioFile, AFilesHeaderProbeAgreesWithOneOfItsBytes) {
    auto song = fixtures::mp3Frames(400);
    auto cut = song;
    // The first bytes of this file equal the intact song's; only its size shows that a frame is
    // gone.
    cut.resize(song.size() - 417);
    // A tag longer than the start that is read: the file is mapped then.
    fixtures::Bytes tagged{'I', 'D', '3', 4, 0, 0, 0, 0, 78, 16};  // 10 000 bytes
    // The tag's size is written with seven bits to a byte, 78 * 128 + 16 = 10000, and leaves out
    // its own ten-byte header, so the audio starts at 10010.
    tagged.resize(10 + 10000, 0);
    // Built without a tag of its own, so that the long one is the only tag in front.
    auto bare = fixtures::mp3Frames(400, true, false);
    tagged.insert(tagged.end(), bare.begin(), bare.end());
    auto dir = fixtures::freshFolder("probe-file");
    // The first element spells out std::pair so that the list has a type to which the braced ones
    // convert.
    for (const auto& [name, bytes] :
         {std::pair{"song", song}, {"cut", cut}, {"tagged", tagged}, {"wav", fixtures::wav(1)}}) {
        SCOPED_TRACE(name);
        fixtures::write(dir / name, bytes);
        auto fromFile = tk::probeAudioFile((dir / name).string(), tk::ProbeDepth::Header);
        auto fromBytes = tk::probeAudioData(bytes, tk::ProbeDepth::Header);
        // Both may refuse, as long as they agree; a refused file has no fields to compare.
        ASSERT_EQ(bool(fromFile), bool(fromBytes));
        if (!fromFile)
            continue;
        EXPECT_EQ(fromFile->duration, fromBytes->duration);
        EXPECT_EQ(fromFile->wholeStreamChecked, fromBytes->wholeStreamChecked);
    }
}

namespace {
std::vector<fixtures::Bytes> realCafFiles() {
    std::vector<fixtures::Bytes> files;
    for (int n = 2; n <= 5; ++n) {
        auto path = std::filesystem::path(ZIMBLE_SOURCE_DIR) / "resources" / "sounds" /
                    ("pop" + std::to_string(n) + ".caf");
        if (std::filesystem::exists(path))
            files.push_back(fixtures::read(path));
    }
    // Built in memory, so the mutation test has input even where the sound files are absent.
    files.push_back(fixtures::caf(0.05));
    files.push_back(fixtures::caf(std::vector<double>(64, 0.1), 48000, 2, 24, false, true));
    return files;
}
}  // namespace

// Mutated real files must never read out of bounds (run under ASan to see
// it) and must decode to exactly what the header promises, or to nothing.
TEST(AudioFile, SurvivesMutatedCafFiles) {
    // The fixed seed brings a failing round back when the same build runs again.
    std::mt19937 rng(20240601);
    for (const auto& original : realCafFiles()) {
        for (int round = 0; round < 3000; ++round) {
            fixtures::Bytes b = original;
            int edits = 1 + int(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                    case 0:
                        // An earlier edit may have emptied the bytes, and a remainder by zero is
                        // undefined.
                        if (!b.empty())
                            b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
                        break;
                    case 1:
                        // The new size runs from 0 to the present one. Adding 1 also keeps the
                        // divisor above zero for empty bytes.
                        b.resize(rng() % (b.size() + 1));
                        break;
                    case 2:  // a byte of the header, where sizes and formats live
                        if (b.size() > 80)
                            b[rng() % 80] = uint8_t(rng());
                        break;
                    case 3:
                        // Shifts everything behind it by one byte, so later fields are read out of
                        // place; the last possible position appends.
                        b.insert(b.begin() + long(rng() % (b.size() + 1)), uint8_t(rng()));
                        break;
                }
            }
            auto info = tk::probeAudioData(b);
            auto pcm = tk::decodeCaf(b);
            // Goes one way only: whatever decodes must also probe, but a probe may accept bytes
            // that do not decode.
            if (pcm) {
                ASSERT_TRUE(info);
                ASSERT_GT(pcm->channels, 0);
                // Frames divided by seconds must give back the sample rate within 1 %: 32 frames
                // lasting 32 / 48000 s give 48000.
                EXPECT_NEAR(double(pcm->samples.size() / size_t(pcm->channels)) / info->duration,
                            info->sampleRate, info->sampleRate * 0.01);
            }
        }
    }
}

TEST(AudioFile, SurvivesMutatedWavAndMp3Files) {
    std::mt19937 rng(7);
    for (const auto& original : {fixtures::wav(0.05), fixtures::mp3Frames(6)}) {
        for (int round = 0; round < 3000; ++round) {
            fixtures::Bytes b = original;
            if (rng() % 2)
                b.resize(rng() % (b.size() + 1));
            // Keeps to the first 128 bytes, which cover the WAV header as well as the MP3 tag and
            // the info frame's counts.
            for (int e = 0; e < 3 && !b.empty(); ++e)
                b[rng() % std::min<size_t>(b.size(), 128)] = uint8_t(rng());
            for (auto depth : {tk::ProbeDepth::WholeStream, tk::ProbeDepth::Header}) {
                auto info = tk::probeAudioData(b, depth);
                if (info) {
                    // Refusal is fine, but an accepted length must be believable: the originals
                    // last under 0.2 s. A NaN fails both comparisons and so the test.
                    EXPECT_TRUE(info->duration >= 0 && info->duration < 60);
                }
            }
        }
    }
}
