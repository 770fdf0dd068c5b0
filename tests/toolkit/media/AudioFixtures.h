#pragma once

// Small audio files of exact lengths, written by the tests themselves so
// they do not depend on the generated resources.

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline void putLE(Bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void putBE(Bytes& b, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void putTag(Bytes& b, const char* t) {
    // Byte by byte: GCC 12 sees a range insert of a literal as an overflow.
    for (; *t; ++t)
        b.push_back(uint8_t(*t));
}

// A quiet 440 Hz tone as 16-bit samples.
inline std::vector<int16_t> tone(int frames, int channels) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(int16_t(std::lround(8000 * std::sin(i * 2 * M_PI * 440 / 22050.0))));
    return s;
}

inline Bytes wav(double seconds, int rate = 22050, int channels = 1) {
    auto samples = tone(int(std::lround(seconds * rate)), channels);
    Bytes b;
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    putTag(b, "RIFF");
    putLE(b, 36 + dataBytes, 4);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    putLE(b, 16, 4);
    putLE(b, 1, 2);
    putLE(b, uint64_t(channels), 2);
    putLE(b, uint64_t(rate), 4);
    putLE(b, uint64_t(rate * channels * 2), 4);
    putLE(b, uint64_t(channels * 2), 2);
    putLE(b, 16, 2);
    putTag(b, "data");
    putLE(b, dataBytes, 4);
    for (int16_t s : samples)
        putLE(b, uint16_t(s), 2);
    return b;
}

// Linear PCM in CAF: `bits` 8/16/24/32 integer or 32/64 float.
inline Bytes caf(const std::vector<double>& samples, int rate, int channels, int bits, bool isFloat,
                 bool littleEndian) {
    Bytes b;
    putTag(b, "caff");
    putBE(b, 1, 2);
    putBE(b, 0, 2);
    putTag(b, "desc");
    putBE(b, 32, 8);
    double r = rate;
    uint64_t rateBits;
    std::memcpy(&rateBits, &r, 8);
    putBE(b, rateBits, 8);
    putTag(b, "lpcm");
    putBE(b, (isFloat ? 1 : 0) | (littleEndian ? 2 : 0), 4);
    putBE(b, uint64_t(channels * bits / 8), 4);
    putBE(b, 1, 4);
    putBE(b, uint64_t(channels), 4);
    putBE(b, uint64_t(bits), 4);
    putTag(b, "data");
    putBE(b, 4 + samples.size() * size_t(bits / 8), 8);
    putBE(b, 0, 4);
    for (double x : samples) {
        uint64_t v;
        if (isFloat && bits == 32) {
            float f = float(x);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            v = u;
        } else if (isFloat) {
            std::memcpy(&v, &x, 8);
        } else {
            double scale = std::ldexp(1.0, bits - 1) - 1;
            v = uint64_t(int64_t(std::llround(x * scale)));
        }
        littleEndian ? putLE(b, v, bits / 8) : putBE(b, v, bits / 8);
    }
    return b;
}

inline Bytes caf(double seconds, int rate = 22050) {
    std::vector<double> s;
    for (int16_t x : tone(int(std::lround(seconds * rate)), 1))
        s.push_back(x / 32768.0);
    return caf(s, rate, 1, 16, false, false);
}

// MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz, mono, with zero side
// information (which decodes to silence): 1152 samples each, 417 bytes
// without padding. An encoder's info frame may lead.
inline Bytes mp3Frames(int frames, bool infoFrame = true, bool id3 = true) {
    Bytes b;
    if (id3) {
        putTag(b, "ID3");
        b.insert(b.end(), {4, 0, 0, 0, 0, 0, 20});
        b.insert(b.end(), 20, 0);
    }
    // The info frame declares the audio frames and the stream's bytes (its
    // own included), as an encoder writes them.
    auto frame = [&b, frames](const char* info, uint32_t count) {
        size_t start = b.size();
        b.insert(b.end(), {0xFF, 0xFB, 0x90, 0xC4});
        b.insert(b.end(), 17, 0);
        if (info) {
            putTag(b, info);
            putBE(b, 3, 4);
            putBE(b, count, 4);
            putBE(b, uint64_t(frames + 1) * 417, 4);
        }
        b.resize(start + 417, 0);
    };
    if (infoFrame)
        frame("Info", uint32_t(frames));
    for (int i = 0; i < frames; ++i)
        frame(nullptr, 0);
    return b;
}

inline Bytes mp3(double seconds) {
    return mp3Frames(int(std::ceil(seconds * 44100 / 1152)));
}
// The frame of an Ogg Vorbis file that a probe reads: a first page with the
// identification header, a page of (unreal) audio packets and a last page
// whose granule position says how many samples were decoded by then.
inline Bytes oggVorbis(double seconds, int rate = 22050, int channels = 1) {
    Bytes b;
    auto page = [&b](uint64_t granule, const Bytes& body) {
        putTag(b, "OggS");
        b.push_back(0);  // version
        b.push_back(0);  // header type
        putLE(b, granule, 8);
        putLE(b, 0x5a494d42, 4);  // stream serial
        putLE(b, 0, 4);           // page sequence (not checked)
        putLE(b, 0, 4);           // checksum (not checked)
        b.push_back(1);
        b.push_back(uint8_t(body.size()));
        b.insert(b.end(), body.begin(), body.end());
    };
    Bytes id{1};
    putTag(id, "vorbis");
    putLE(id, 0, 4);
    id.push_back(uint8_t(channels));
    putLE(id, uint64_t(rate), 4);
    id.resize(30, 0);
    page(0, id);
    page(~uint64_t(0), Bytes(200, 0x55));
    page(uint64_t(std::lround(seconds * rate)), Bytes(100, 0x33));
    return b;
}

inline double mp3Duration(double seconds) {
    return std::ceil(seconds * 44100 / 1152) * 1152 / 44100;
}

inline void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh folder under the system's temporary folder.
inline std::filesystem::path freshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zimble-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace fixtures
