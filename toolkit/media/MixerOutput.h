#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "toolkit/media/AudioFile.h"

namespace tk {

class AudioPlayer;

// The SDL_mixer side of AudioSystem.
namespace mixer {

bool ensureOpen();
bool isOpen();
// SDL reports the removal of opened devices only: ours is gone.
void deviceRemoved();
// A device came (back): a failed or lost output is tried again on the next
// sound. True when the output had been lost or had failed.
bool deviceAdded();
// The app's end: see AudioSystem::shutdown. False when the decoder did not
// stop within `decoderLimit`; it is then left to finish on its own, and the
// next song after it has gone starts another.
bool shutdown(std::chrono::milliseconds decoderLimit = std::chrono::seconds(1));
int bufferFrames();
int sampleRate();
std::shared_ptr<AudioPlayer> openPlayer(const std::string& path, const AudioFileInfo& info);

}  // namespace mixer
}  // namespace tk
