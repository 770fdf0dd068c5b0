#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tk {

// What a player needs to know of an audio file before it decodes it. Files
// come from the resources or from a path, so every field read from them is
// checked: a damaged or truncated file has no info at all.
struct AudioFileInfo {
    enum class Format { Wav, Mp3, Caf, OggVorbis };
    Format format = Format::Wav;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;
    // False when the length came from an encoder's header and the frames
    // after it were not walked: a whole probe may still reject the file.
    bool wholeStreamChecked = true;
};

// How far a probe reads. An MP3 is known to be intact only once every frame
// has been walked, which for a song means touching megabytes; a header that
// declares the stream's frames and bytes (and a file that holds them) can
// stand in for that where the walk is done later, away from the main thread.
enum class ProbeDepth { WholeStream, Header };

std::optional<AudioFileInfo> probeAudioData(std::span<const uint8_t> data,
                                            ProbeDepth depth = ProbeDepth::WholeStream);
std::optional<AudioFileInfo> probeAudioFile(const std::string& path,
                                            ProbeDepth depth = ProbeDepth::WholeStream);

// Interleaved 16-bit samples.
struct PcmAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

// The mixer does not read CAF, so its linear PCM (8 to 32-bit integers or
// 32/64-bit floats, either byte order) is decoded here.
std::optional<PcmAudio> decodeCaf(std::span<const uint8_t> data);

// A WAV file image of the samples, for decoders that want a file.
std::vector<uint8_t> makeWavImage(const PcmAudio& audio);

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);

}  // namespace tk
