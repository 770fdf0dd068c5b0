#include "platform/web/BrowserSongDecoder.h"

#include <emscripten.h>

#include <algorithm>

#include "toolkit/foundation/RunLoop.h"

namespace tk::platform {

namespace {

// Copying over a slice's samples costs about a millisecond per second of
// audio. A frame copies slices for a share of the time since the one
// before, and for no less than 2 ms: a fixed time a frame would take a
// number of frames, and a loaded machine drawing ten frames a second kept
// a song from the speakers for ten seconds and more.
constexpr double kBudgetShare = 0.25;
constexpr double kLeastBudgetMs = 2;
constexpr int kSliceFrames = 16384;

// clang-format off
// The file from the page's file system, decoded by the browser at `rate`:
// the job's number, or 0 where the browser has no decoder for the page.
EM_JS(int, browserDecodeStart, (const char* path, int rate), {
    if (typeof OfflineAudioContext === 'undefined')
        return 0;
    var bytes;
    var context;
    try {
        bytes = FS.readFile(UTF8ToString(path));
        context = new OfflineAudioContext(2, 1, rate);
    } catch (e) {
        return 0;
    }
    var jobs = Module.zimbleDecodes || (Module.zimbleDecodes = {next: 1});
    var id = jobs.next++;
    var job = jobs[id] = {frames: -1, buffer: null};
    context.decodeAudioData(bytes.buffer).then(function(buffer) {
        job.buffer = buffer;
        job.frames = buffer.length;
    }, function() {
        job.frames = 0;
    });
    return id;
});

// -1 while the browser decodes, 0 when it could not, else the song's frames.
EM_JS(int, browserDecodeFrames, (int id), {
    var job = Module.zimbleDecodes[id];
    return job ? job.frames : 0;
});

// Frames [from, from + count) as interleaved 16-bit stereo at `to`.
EM_JS(void, browserDecodeCopy, (int id, int16_t* to, int from, int count), {
    var buffer = Module.zimbleDecodes[id].buffer;
    var left = buffer.getChannelData(0);
    var right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    var out = HEAP16;
    var at = to >> 1;
    for (var i = from; i < from + count; ++i) {
        var l = left[i], r = right[i];
        out[at++] = l >= 1 ? 32767 : l <= -1 ? -32768 : l * 32767;
        out[at++] = r >= 1 ? 32767 : r <= -1 ? -32768 : r * 32767;
    }
});

EM_JS(void, browserDecodeForget, (int id), {
    if (Module.zimbleDecodes)
        delete Module.zimbleDecodes[id];
});
// clang-format on

}  // namespace

std::unique_ptr<BrowserSongDecoder> BrowserSongDecoder::start(
    const std::string& path, int rate, std::function<void(Mix_Chunk*)> done) {
    int job = browserDecodeStart(path.c_str(), rate);
    if (!job)
        return nullptr;
    return std::unique_ptr<BrowserSongDecoder>(new BrowserSongDecoder(job, std::move(done)));
}

BrowserSongDecoder::BrowserSongDecoder(int job, std::function<void(Mix_Chunk*)> done)
    : job_(job), done_(std::move(done)), lastStep_(emscripten_get_now()) {
    timer_ =
        RunLoop::main().scheduleTimer(RunLoop::kFrameInterval, true, [this](Timer&) { step(); });
}

BrowserSongDecoder::~BrowserSongDecoder() {
    if (timer_)
        timer_->invalidate();
    SDL_free(samples_);
    browserDecodeForget(job_);
}

void BrowserSongDecoder::step() {
    double start = emscripten_get_now();
    double budget = std::max(kLeastBudgetMs, kBudgetShare * (start - lastStep_));
    lastStep_ = start;
    if (!samples_) {
        int frames = browserDecodeFrames(job_);
        if (frames < 0)
            return;
        frames_ = frames;
        samples_ = frames > 0 ? static_cast<int16_t*>(SDL_malloc(size_t(frames) * 4)) : nullptr;
        if (!samples_) {
            finish(nullptr);
            return;
        }
    }
    do {
        int count = std::min(kSliceFrames, frames_ - copied_);
        browserDecodeCopy(job_, samples_ + size_t(copied_) * 2, copied_, count);
        copied_ += count;
    } while (copied_ < frames_ && emscripten_get_now() - start < budget);
    if (copied_ < frames_)
        return;
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples_), Uint32(frames_) * 4);
    if (chunk) {
        // The chunk owns the samples from here: freeing it frees them.
        chunk->allocated = 1;
        samples_ = nullptr;
    }
    finish(chunk);
}

void BrowserSongDecoder::finish(Mix_Chunk* chunk) {
    timer_->invalidate();
    timer_.reset();
    browserDecodeForget(job_);
    // Handed over on a later pass: the caller may let this decoder go then.
    RunLoop::main().async([done = done_, chunk] { done(chunk); });
}

}  // namespace tk::platform
