/*
 * Identifies WAV, Ogg Vorbis, CAF and MP3 data and works out its sample rate, channels and
 * duration; it also decodes linear CAF to 16-bit samples and wraps such samples in a WAV image.
 * probeAudioFile gets hold of the bytes, from a short head read, a mapping or a plain read, and
 * probeAudioData picks the parser by the leading tag, with MP3 as the fallback. The parsers share
 * Reader, whose integer reads rely on an earlier has() for the same range. Malformed or
 * unsupported input yields nullopt.
 */
#include "toolkit/media/AudioFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk {

namespace {

// std::bit_cast, which the browser build's C++ library lacks.
template <typename To, typename From>
To bitsAs(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// Bounds-checked reads: every offset and size comes from the file.
struct Reader {
    std::span<const uint8_t> data;

    // Comparing against the space left avoids computing at + n, which could wrap for a huge n. An
    // offset exactly at the end passes with n = 0.
    bool has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }
    // The integer reads check nothing themselves. The bytes 44 AC 00 00 give 44100.
    uint32_t le32(size_t at) const {
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
               uint32_t(data[at + 3]) << 24;
    }
    uint16_t le16(size_t at) const { return uint16_t(data[at] | data[at + 1] << 8); }
    uint32_t be32(size_t at) const {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
               uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    }
    uint64_t be64(size_t at) const { return uint64_t(be32(at)) << 32 | be32(at + 4); }
    // Checks its own range, so it may be called at any offset.
    bool tag(size_t at, const char* t) const {
        size_t n = std::strlen(t);
        return has(at, n) && std::memcmp(data.data() + at, t, n) == 0;
    }
};

bool plausibleFormat(double sampleRate, uint32_t channels) {
    // A CAF rate comes from raw bits and may be NaN or infinite. The limits also keep later
    // divisions and casts to int in range.
    return std::isfinite(sampleRate) && sampleRate >= 1000 && sampleRate <= 384000 &&
           channels >= 1 && channels <= 8;
}

// --- WAV ---

std::optional<AudioFileInfo> probeWav(const Reader& r) {
    if (!r.tag(0, "RIFF") || !r.tag(8, "WAVE"))
        return std::nullopt;
    size_t at = 12;
    bool haveFormat = false;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0;
    uint32_t sampleRate = 0, byteRate = 0;
    std::optional<uint32_t> factFrames;
    while (r.has(at, 8)) {
        uint32_t size = r.le32(at + 4);
        size_t body = at + 8;
        // Once this holds, body + size lies within the data, so the step to the next chunk cannot
        // wrap.
        if (!r.has(body, size))
            return std::nullopt;  // truncated
        if (r.tag(at, "fmt ")) {
            // The fields read below end at byte 14 of the body, within these 16.
            if (size < 16)
                return std::nullopt;
            formatTag = r.le16(body);
            channels = r.le16(body + 2);
            sampleRate = r.le32(body + 4);
            byteRate = r.le32(body + 8);
            blockAlign = r.le16(body + 12);
            haveFormat = true;
        } else if (r.tag(at, "fact") && size >= 4) {
            // Counts only when it comes before the data chunk, since that chunk ends the walk.
            factFrames = r.le32(body);
        } else if (r.tag(at, "data")) {
            // The format must precede the data. Block size and byte rate are checked for zero
            // because both serve as divisors.
            if (!haveFormat || !plausibleFormat(sampleRate, channels) || blockAlign == 0 ||
                byteRate == 0)
                return std::nullopt;
            AudioFileInfo info;
            info.format = AudioFileInfo::Format::Wav;
            info.sampleRate = int(sampleRate);
            info.channels = channels;
            // With these tags a block is one frame: 176400 bytes in blocks of 4 at 44100 Hz last
            // one second. For others the declared frame count is preferred, and the average byte
            // rate is the last resort.
            bool linear = formatTag == 1 || formatTag == 3 || formatTag == 0xFFFE;
            if (linear)
                info.duration = double(size / blockAlign) / sampleRate;
            else if (factFrames)
                info.duration = double(*factFrames) / sampleRate;
            else
                info.duration = double(size) / byteRate;
            return info;
        }
        // Chunks are padded to an even length, so a body of 5 bytes is followed by one to skip.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// --- MP3 ---

struct Mp3Frame {
    // In bytes, header included, so adding it to a frame's offset gives the next frame.
    size_t length = 0;
    int sampleRate = 0;
    int samples = 0;
    int channels = 0;
    int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;    // 1, 2 or 3
};

int mp3Bitrate(int version, int layer, int bitrateIndex) {
    // Kilobits per second, by MPEG-1 or later, layer, and header index. Rows stop at index 14, so
    // the caller must have ruled out 15.
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    return kBitrates[version == 3 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
}

int mp3SamplesPerFrame(int version, int layer) {
    if (layer == 1)
        return 384;
    return (layer == 3 && version != 3) ? 576 : 1152;
}

size_t mp3FrameLength(int version, int layer, int bitrate, int sampleRate, int padding) {
    if (layer == 1)
        return size_t((12 * bitrate / sampleRate + padding) * 4);
    // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 rounds down to 417, or 418
    // with padding.
    return size_t(mp3SamplesPerFrame(version, layer) / 8 * bitrate / sampleRate + padding);
}

std::optional<Mp3Frame> mp3Frame(const Reader& r, size_t at) {
    if (!r.has(at, 4))
        return std::nullopt;
    const uint8_t* h = r.data.data() + at;
    // A frame opens with eleven set bits, the whole first byte and the top three of the second.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    int version = (h[1] >> 3) & 3;
    int layerBits = (h[1] >> 1) & 3;  // 3 = I, 2 = II, 1 = III
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    // Reserved values are refused, which also keeps the table indexes in range. Bitrate index 0
    // names no bitrate, so no length could be computed from it.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const int kRates[3] = {44100, 48000, 32000};
    Mp3Frame f;
    f.version = version;
    f.layer = 4 - layerBits;
    // MPEG-2 halves the base rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
    f.sampleRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    f.channels = ((h[3] >> 6) & 3) == 3 ? 1 : 2;
    f.samples = mp3SamplesPerFrame(version, f.layer);
    f.length = mp3FrameLength(version, f.layer, mp3Bitrate(version, f.layer, bitrateIndex),
                              f.sampleRate, (h[2] >> 1) & 1);
    // A frame covers at least its own header, so a walk that steps by length always moves forward.
    if (f.length < 4)
        return std::nullopt;
    return f;
}

// Whether `frames` frames like `first` can fill `bytes`: each lies between
// the lowest and the highest bitrate's length.
bool plausibleStream(const Mp3Frame& first, uint64_t frames, uint64_t bytes) {
    auto length = [&first](int bitrateIndex, int padding) {
        return uint64_t(mp3FrameLength(first.version, first.layer,
                                       mp3Bitrate(first.version, first.layer, bitrateIndex),
                                       first.sampleRate, padding));
    };
    // For MPEG-1 Layer III at 44100 Hz the limits are 104 and 1045 bytes a frame, so 1000 frames
    // must take between 104000 and 1045000 bytes.
    return frames > 0 && frames * length(1, 0) <= bytes && bytes <= frames * length(14, 1);
}

// `fileSize` is the whole file's: `r` may hold its start only, which is
// enough for a header probe and for nothing else.
std::optional<AudioFileInfo> probeMp3(const Reader& r, ProbeDepth depth, size_t fileSize) {
    size_t at = 0;
    if (r.tag(0, "ID3") && r.has(0, 10)) {
        const uint8_t* h = r.data.data();
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
            return std::nullopt;
        // Each size byte carries seven bits, which is why a set top bit was refused above. The
        // bytes 00 00 02 01 mean 2 * 128 + 1 = 257.
        size_t size = size_t(h[6]) << 21 | size_t(h[7]) << 14 | size_t(h[8]) << 7 | h[9];
        // The size leaves out the 10-byte header, and the footer of another 10 bytes when the flag
        // announces one.
        at = 10 + size + ((h[5] & 0x10) ? 10 : 0);
        // In a header probe the tag may run past the bytes at hand. The nullopt then makes
        // probeAudioFile map the whole file.
        if (!r.has(at, 0))
            return std::nullopt;
    }
    auto first = mp3Frame(r, at);
    if (!first)
        return std::nullopt;
    // An encoder's info frame carries the frame count and no audio.
    std::optional<uint32_t> declaredFrames;
    std::optional<uint32_t> declaredBytes;
    // The info tag follows the frame header and the side information, whose size depends on
    // version and channels. In MPEG-1 stereo it lies 4 + 32 = 36 bytes into the frame.
    size_t sideInfo =
        first->version == 3 ? (first->channels == 1 ? 17 : 32) : (first->channels == 1 ? 9 : 17);
    size_t infoAt = at + 4 + sideInfo;
    bool infoFrame = false;
    size_t frameEnd = at + first->length;
    if (infoAt + 12 <= frameEnd && r.has(infoAt, 12) &&
        (r.tag(infoAt, "Xing") || r.tag(infoAt, "Info"))) {
        infoFrame = true;
        uint32_t flags = r.be32(infoAt + 4);
        // Bit 0 announces a frame count and bit 1 a byte count.
        if (flags & 1)
            declaredFrames = r.be32(infoAt + 8);
        // The byte count follows the frame count, when both are there.
        if ((flags & 3) == 3 && infoAt + 16 <= frameEnd && r.has(infoAt + 12, 4))
            declaredBytes = r.be32(infoAt + 12);
    }
    // Trusts the declared totals only if they fit the file and each other. The byte count includes
    // the info frame, so that is subtracted, and the comparison before it keeps the subtraction
    // from wrapping.
    if (depth == ProbeDepth::Header && declaredFrames && declaredBytes &&
        *declaredBytes > first->length && at <= fileSize && *declaredBytes <= fileSize - at &&
        plausibleStream(*first, *declaredFrames, *declaredBytes - first->length)) {
        AudioFileInfo info;
        info.format = AudioFileInfo::Format::Mp3;
        info.sampleRate = first->sampleRate;
        info.channels = first->channels;
        // 2297 frames of 1152 samples at 44100 Hz make about 60 seconds.
        info.duration = double(*declaredFrames) * first->samples / first->sampleRate;
        info.wholeStreamChecked = false;
        return info;
    }
    // From here every frame is walked, which needs the whole file. With only the head at hand the
    // caller has to come back with more.
    if (r.data.size() < fileSize)
        return std::nullopt;
    uint64_t frames = 0;
    uint64_t samples = 0;
    // The info frame is stepped over like any other but adds nothing to the totals.
    bool skip = infoFrame;
    for (;;) {
        if (!r.has(at, 1))
            break;
        auto f = mp3Frame(r, at);
        if (!f) {
            // Only the usual trailing tags may follow the last frame.
            if (r.tag(at, "TAG") || r.tag(at, "APETAGEX") || r.tag(at, "LYRICS"))
                break;
            return std::nullopt;
        }
        // Bitrate may change from frame to frame, but the duration is divided by a single rate, so
        // that must stay the same.
        if (f->sampleRate != first->sampleRate || !r.has(at, f->length))
            return std::nullopt;  // damaged, or cut inside a frame
        if (!skip) {
            ++frames;
            samples += uint64_t(f->samples);
        }
        skip = false;
        at += f->length;
    }
    // A stream cut exactly between two frames looks complete to the loop, and only the declared
    // count reveals it. Extra frames are accepted.
    if (frames == 0 || (declaredFrames && frames < *declaredFrames))
        return std::nullopt;
    AudioFileInfo info;
    info.format = AudioFileInfo::Format::Mp3;
    info.sampleRate = first->sampleRate;
    info.channels = first->channels;
    info.duration = double(samples) / first->sampleRate;
    return info;
}

// --- CAF ---

struct CafLayout {
    double sampleRate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    bool isFloat = false;
    bool littleEndian = false;
    // Offset of the first sample from the start of the file data.
    size_t audioAt = 0;
    size_t frames = 0;
};

std::optional<CafLayout> parseCaf(const Reader& r) {
    if (!r.tag(0, "caff") || !r.has(0, 8) || r.data[4] != 0 || r.data[5] != 1)
        return std::nullopt;
    size_t at = 8;
    std::optional<CafLayout> layout;
    while (r.has(at, 12)) {
        uint64_t size = r.be64(at + 4);
        size_t body = at + 12;
        // A size of all ones means the chunk runs to the end of the file, which is accepted for
        // the data chunk alone.
        bool toEnd = size == ~uint64_t(0);
        if (toEnd) {
            if (!r.tag(at, "data"))
                return std::nullopt;
            size = r.data.size() - body;
        }
        // Compared in 64 bits first, so that the cast cannot cut off high bits where size_t is
        // narrower.
        if (size > r.data.size() || !r.has(body, size_t(size)))
            return std::nullopt;  // truncated
        if (r.tag(at, "desc")) {
            if (size < 32)
                return std::nullopt;
            uint64_t rateBits = r.be64(body);
            CafLayout l;
            l.sampleRate = bitsAs<double>(rateBits);
            if (!r.tag(body + 8, "lpcm"))
                return std::nullopt;  // compressed CAF is not supported
            uint32_t flags = r.be32(body + 12);
            uint32_t bytesPerPacket = r.be32(body + 16);
            uint32_t framesPerPacket = r.be32(body + 20);
            l.channels = r.be32(body + 24);
            l.bits = r.be32(body + 28);
            l.isFloat = flags & 1;
            l.littleEndian = flags & 2;
            bool bitsOk = l.isFloat ? (l.bits == 32 || l.bits == 64)
                                    : (l.bits == 8 || l.bits == 16 || l.bits == 24 || l.bits == 32);
            // Only tightly packed samples pass: 16-bit stereo needs exactly 4 bytes per packet.
            // The channel limit is tested first, which keeps the product small.
            if (!plausibleFormat(l.sampleRate, l.channels) || !bitsOk || framesPerPacket != 1 ||
                bytesPerPacket != l.channels * l.bits / 8)
                return std::nullopt;
            layout = l;
        } else if (r.tag(at, "data")) {
            // The description must come before the data, and the data must at least hold its
            // 4-byte edit count.
            if (!layout || size < 4)
                return std::nullopt;
            size_t bytesPerFrame = layout->channels * layout->bits / 8;
            layout->audioAt = body + 4;  // after the edit count
            // Rounds down, so an incomplete last frame is dropped: 10 audio bytes at 4 per frame
            // give 2 frames.
            layout->frames = size_t(size - 4) / bytesPerFrame;
            return layout;
        }
        if (toEnd)
            break;
        at = body + size_t(size);
    }
    return std::nullopt;
}

int16_t sampleAt(const Reader& r, const CafLayout& l, size_t at) {
    size_t n = l.bits / 8;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        // Takes the most significant byte first in either byte order. Little-endian 24-bit samples
        // are read at offsets 2, 1, 0.
        size_t byte = l.littleEndian ? n - 1 - i : i;
        v = v << 8 | r.data[at + byte];
    }
    if (l.isFloat) {
        double x = n == 4 ? double(bitsAs<float>(uint32_t(v))) : bitsAs<double>(v);
        // NaN would pass through the clamp and has no meaningful rounding, so it becomes silence,
        // as does infinity.
        if (!std::isfinite(x))
            x = 0;
        // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and 0.5
        // rounds to 16384.
        return int16_t(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0));
    }
    // Keep the top 16 bits of the signed value.
    int64_t s = int64_t(v << (64 - 8 * n)) >> (64 - 8 * n);
    // Eight-bit samples are scaled up, so -128 becomes -32768 and 127 becomes 32512.
    if (n == 1)
        return int16_t(s * 256);
    // Wider samples lose their low bits: the 24-bit value 0x123456 is shifted by 8 to 0x1234.
    return int16_t(n == 2 ? s : s >> (8 * n - 16));
}

}  // namespace

// --- Ogg Vorbis ---

// The rate and channels come from the identification header, the first
// packet of the first page; the length from the last page's granule
// position, the number of samples decoded by its end.
std::optional<AudioFileInfo> probeOggVorbis(const Reader& r) {
    constexpr size_t kPageHeader = 27;
    if (!r.has(0, kPageHeader))
        return std::nullopt;
    // Byte 26 counts the entries of the segment table, one byte each, that stands between the page
    // header and the packet.
    size_t packet = kPageHeader + r.data[26];
    // Sixteen bytes reach to the end of the rate field, so the two reads below need no check.
    if (!r.has(packet, 16) || r.data[packet] != 1 || !r.tag(packet + 1, "vorbis"))
        return std::nullopt;
    uint32_t channels = r.data[packet + 11];
    uint32_t rate = r.le32(packet + 12);
    if (rate == 0 || !plausibleFormat(rate, channels))
        return std::nullopt;
    // Searches backwards for the last page. The first offset tried is size - 27, so each candidate
    // has room for a full page header.
    for (size_t at = r.data.size() - kPageHeader + 1; at-- > packet;) {
        if (!r.tag(at, "OggS"))
            continue;
        uint64_t granule = uint64_t(r.le32(at + 6)) | uint64_t(r.le32(at + 10)) << 32;
        // A page that ends no packet has no position (all ones).
        if (granule == ~uint64_t(0))
            continue;
        // A final position of zero means no samples, hence no duration to report.
        if (granule == 0)
            return std::nullopt;
        AudioFileInfo info;
        info.format = AudioFileInfo::Format::OggVorbis;
        info.sampleRate = int(rate);
        info.channels = int(channels);
        info.duration = double(granule) / rate;
        return info;
    }
    return std::nullopt;
}

std::optional<AudioFileInfo> probeAudioData(std::span<const uint8_t> data, ProbeDepth depth) {
    Reader r{data};
    if (r.tag(0, "RIFF"))
        return probeWav(r);
    if (r.tag(0, "OggS"))
        return probeOggVorbis(r);
    // CAF goes through the same parseCaf as decodeCaf, so a file that probes well here has a
    // layout the decoder accepts.
    if (r.tag(0, "caff")) {
        auto l = parseCaf(r);
        if (!l || l->frames == 0)
            return std::nullopt;
        AudioFileInfo info;
        info.format = AudioFileInfo::Format::Caf;
        info.sampleRate = int(std::lround(l->sampleRate));
        info.channels = int(l->channels);
        info.duration = double(l->frames) / l->sampleRate;
        return info;
    }
    // MP3 has no single leading tag, so it is tried last. Passing the data's own size declares it
    // to be the whole file.
    return probeMp3(r, depth, data.size());
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
    // Opening at the end lets tellg report the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    std::streamoff size = in.tellg();
    if (size < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

// An ID3 tag of the usual size and the first frame of an MP3.
constexpr size_t kHeaderProbeBytes = 8192;

std::optional<AudioFileInfo> probeAudioFile(const std::string& path, ProbeDepth depth) {
    // A whole probe walks every frame of a song: the file is mapped rather
    // than copied, which spares a fresh allocation of its whole size (page
    // faults and zeroing, a millisecond for a song).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // Directories, pipes and devices are turned away, as the code below depends on a meaningful
    // st_size.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    auto size = static_cast<size_t>(st.st_size);
    if (depth == ProbeDepth::Header && size > kHeaderProbeBytes) {
        // A song's encoder header lies at its start: read that alone, and
        // map the file only when it does not tell the length.
        std::array<uint8_t, kHeaderProbeBytes> head;
        // A short or failed read is no error here, it merely leads on to the mapping.
        if (::pread(fd, head.data(), head.size(), 0) == ssize_t(head.size())) {
            Reader r{head};
            // The other parsers need the whole file, so their tags skip the shortcut.
            bool other = r.tag(0, "RIFF") || r.tag(0, "OggS") || r.tag(0, "caff");
            if (auto info = other ? std::nullopt : probeMp3(r, depth, size)) {
                ::close(fd);
                return info;
            }
        }
    }
    // mmap refuses a length of zero, so an empty file is handled apart.
    if (size == 0) {
        ::close(fd);
        return probeAudioData({}, depth);
    }
    // The mapping stays valid after the descriptor is closed, and lasts until munmap.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        // Some file systems cannot map files. The descriptor is gone by now, so the file is opened
        // again by path.
        auto bytes = readWholeFile(path);
        return bytes ? probeAudioData(*bytes, depth) : std::nullopt;
    }
    auto info = probeAudioData({static_cast<const uint8_t*>(mapped), size}, depth);
    ::munmap(mapped, size);
    return info;
}

std::optional<PcmAudio> decodeCaf(std::span<const uint8_t> data) {
    Reader r{data};
    auto l = parseCaf(r);
    if (!l || l->frames == 0)
        return std::nullopt;
    PcmAudio out;
    out.sampleRate = int(std::lround(l->sampleRate));
    out.channels = int(l->channels);
    // parseCaf derived frames from a chunk it had checked against the data, so reading count
    // samples from audioAt stays in bounds.
    size_t count = l->frames * l->channels;
    out.samples.resize(count);
    size_t step = l->bits / 8;
    const uint8_t* p = data.data() + l->audioAt;
    if (l->bits == 16 && !l->isFloat) {
        // The common case, without the general per-byte assembly.
        for (size_t i = 0; i < count; ++i, p += 2)
            out.samples[i] = int16_t(l->littleEndian ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
        return out;
    }
    // Handles floats and the other integer widths, each brought to 16 bits.
    for (size_t i = 0; i < count; ++i)
        out.samples[i] = sampleAt(r, *l, l->audioAt + i * step);
    return out;
}

std::vector<uint8_t> makeWavImage(const PcmAudio& audio) {
    uint32_t dataBytes = uint32_t(audio.samples.size() * 2);
    // 44 is 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header. The helpers
    // below write unchecked, so what they put must add up to exactly this size.
    std::vector<uint8_t> out(44 + size_t(dataBytes));
    size_t at = 0;
    auto put = [&](const char* t) {
        std::memcpy(out.data() + at, t, 4);
        at += 4;
    };
    auto u32 = [&](uint32_t v) {
        // Shifting writes little-endian order whatever the host's own order is.
        for (int i = 0; i < 4; ++i)
            out[at++] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        out[at++] = uint8_t(v);
        out[at++] = uint8_t(v >> 8);
    };
    put("RIFF");
    // Counts everything after this field: the remaining 36 header bytes and the samples.
    u32(36 + dataBytes);
    put("WAVE");
    put("fmt ");
    u32(16);
    u16(1);
    u16(uint16_t(audio.channels));
    u32(uint32_t(audio.sampleRate));
    // Bytes per second, then bytes per frame below: 44100 Hz stereo gives 176400 and 4.
    u32(uint32_t(audio.sampleRate * audio.channels * 2));
    u16(uint16_t(audio.channels * 2));
    u16(16);
    put("data");
    u32(dataBytes);
    for (int16_t s : audio.samples)
        u16(uint16_t(s));
    return out;
}

}  // namespace tk
