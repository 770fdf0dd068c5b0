/*
 * Holds one factory in a function-local static, so it exists from its first use whatever the order
 * of static initialisation; a registered reset empties it, after which start gives null until
 * another is set.
 */
#include "toolkit/media/SongDecoder.h"

#include "toolkit/foundation/ResetForTesting.h"

namespace tk::mixer {

namespace {

SongDecoder::Factory& factory() {
    static SongDecoder::Factory installed;
    [[maybe_unused]] static bool resets = addResetForTesting([] { installed = nullptr; });
    return installed;
}

}  // namespace

void SongDecoder::setFactory(Factory installed) {
    factory() = std::move(installed);
}

bool SongDecoder::isInstalled() {
    return bool(factory());
}

std::unique_ptr<SongDecoder> SongDecoder::start(const std::string& path, int rate, Done done) {
    return factory() ? factory()(path, rate, std::move(done)) : nullptr;
}

}  // namespace tk::mixer
