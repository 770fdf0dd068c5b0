#include "platform/web/BrowserSongDecoder.h"

#include <emscripten.h>

#include <algorithm>

#include "toolkit/foundation/RunLoop.h"

namespace tk::platform {

namespace {

// Copying over costs about half a millisecond per second of audio (an
// 80-second song takes 35 to 45 ms in all), more while the page's script
// engine has yet to warm to it. The chunk is handed over once its first
// half second is in; from then on each frame copies for 1 ms, and always
// at least as far as the play could have come by then, a lead ahead. The
// page's audio is mixed on its one thread too, so the play cannot overtake
// a copy while it runs; the lead covers the gaps between frames.
constexpr double kLeadSeconds = 0.5;
constexpr double kBudgetMs = 1;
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
    return std::unique_ptr<BrowserSongDecoder>(new BrowserSongDecoder(job, rate, std::move(done)));
}

BrowserSongDecoder::BrowserSongDecoder(int job, int rate, std::function<void(Mix_Chunk*)> done)
    : job_(job), rate_(rate), done_(std::move(done)) {
    timer_ =
        RunLoop::main().scheduleTimer(RunLoop::kFrameInterval, true, [this](Timer&) { step(); });
}

BrowserSongDecoder::~BrowserSongDecoder() {
    stop();
    if (!handedOver_)
        SDL_free(samples_);
}

void BrowserSongDecoder::stop() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    browserDecodeForget(job_);
}

void BrowserSongDecoder::step() {
    double start = emscripten_get_now();
    if (handedOver_) {
        double played = (start - handedOverAt_) / 1000 + kLeadSeconds;
        int ahead = int(std::min<double>(frames_, played * rate_));
        do
            copy(std::max(ahead, copied_ + kSliceFrames));
        while (copied_ < frames_ && emscripten_get_now() - start < kBudgetMs);
        if (copied_ == frames_)
            stop();
        return;
    }
    int frames = browserDecodeFrames(job_);
    if (frames < 0)
        return;
    frames_ = frames;
    samples_ = frames > 0 ? static_cast<int16_t*>(SDL_malloc(size_t(frames) * 4)) : nullptr;
    Mix_Chunk* chunk = nullptr;
    if (samples_) {
        copy(int(std::min<double>(frames_, kLeadSeconds * rate_)));
        chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples_), Uint32(frames_) * 4);
    }
    if (!chunk) {
        stop();
        handOver(nullptr);
        return;
    }
    // The chunk owns the samples from here: freeing it frees them.
    chunk->allocated = 1;
    handedOver_ = true;
    handedOverAt_ = emscripten_get_now();
    if (copied_ == frames_)
        stop();
    handOver(chunk);
}

void BrowserSongDecoder::copy(int until) {
    int count = std::min(until, frames_) - copied_;
    if (count <= 0)
        return;
    browserDecodeCopy(job_, samples_ + size_t(copied_) * 2, copied_, count);
    copied_ += count;
}

void BrowserSongDecoder::handOver(Mix_Chunk* chunk) {
    // On a later pass: the caller may let this decoder go then.
    RunLoop::main().async([done = done_, chunk] { done(chunk); });
}

}  // namespace tk::platform
