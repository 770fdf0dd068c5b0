// The audio players over SDL_mixer.
//   Worker            the song decoder's thread (or the run loop without one)
//   Device            the opened output, its channels and live players
//   channels          acquire, bind, release; the callback's finished posts
//   files             stoppable reads, the whole-stream walk
//   MixerAudioPlayer  decode in place or in the background (or on the
//                     platform's decoder), play, pause, seek, volume, pan
//   the output        open, close, device changes, shutdown
#include "toolkit/media/MixerOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/Threads.h"
#include "toolkit/media/AudioPlayer.h"
#include "toolkit/media/SongDecoder.h"

namespace tk::mixer {

namespace {

constexpr int kRequestedRate = 44100;
// 512 frames (11.6 ms at 44.1 kHz) keeps a pop close to the finger.
constexpr int kRequestedBuffer = 512;
constexpr int kInitialChannels = 16;
// Files longer than this (songs) are decoded, and let go, away from the main
// thread: a 100-second song takes a quarter of a second to decode. Effects
// are decoded in place, so a pop is heard the moment it is asked for.
constexpr double kBackgroundDecodeSeconds = 5;

class MixerAudioPlayer;

// One thread that runs jobs in the order given, started on first use and
// stopped at the app's end; where there are no threads, the main run loop
// runs them, in the same order. It is one of SDL's threads: the mixer's
// calls on it keep state of SDL's per thread (the last error), which SDL
// frees when a thread of its own ends and would leave behind for any other.
class Worker {
  public:
    void start() {
        if constexpr (!kThreadsAvailable)
            return;
        std::lock_guard lock(mutex_);
        startLocked();
    }

    void submit(std::function<void()> job) {
        if constexpr (!kThreadsAvailable) {
            RunLoop::main().async(std::move(job));
            return;
        }
        {
            // Started and queued under one lock: a worker left behind by a
            // timed-out stop must not leave its loop in between.
            std::lock_guard lock(mutex_);
            startLocked();
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    // For work that is safe on any thread but not worth a thread of its
    // own: queued while a worker runs (or, without threads, left to a later
    // pass). False when none runs; the caller then does it itself.
    bool submitIfRunning(std::function<void()> job) {
        if constexpr (!kThreadsAvailable) {
            RunLoop::main().async(std::move(job));
            return true;
        }
        {
            std::lock_guard lock(mutex_);
            if (!running())
                return false;
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
        return true;
    }

    // Set while the worker stops: a decode gives up at its next read.
    const std::atomic<bool>& stopping() const { return stopping_; }

    // The jobs left run (a decode among them gives up at once) and the
    // thread is joined. One that does not come back within `limit` is left
    // to finish on its own. True when joined.
    bool stop(std::chrono::milliseconds limit) {
        if constexpr (!kThreadsAvailable)
            return true;
        std::unique_lock lock(mutex_);
        if (!thread_)
            return !running();
        stopping_ = true;
        ready_.notify_one();
        if (!done_.wait_for(lock, limit, [this] { return exited_; })) {
            SDL_DetachThread(thread_);
            thread_ = nullptr;
            abandoned_ = true;
            return false;
        }
        SDL_Thread* thread = std::exchange(thread_, nullptr);
        lock.unlock();
        SDL_WaitThread(thread, nullptr);
        return true;
    }

  private:
    // A thread that still takes jobs: started, or left behind by a stop that
    // timed out, and not yet out of its loop. Under the lock.
    bool running() const { return (thread_ || abandoned_) && !exited_; }

    void startLocked() {
        // One left behind is not replaced while it runs, as two would race
        // for the jobs; once out of its loop it takes none, and a new one
        // starts.
        if (running())
            return;
        abandoned_ = false;
        stopping_ = false;
        exited_ = false;
        thread_ = SDL_CreateThread(
            [](void* worker) {
                static_cast<Worker*>(worker)->run();
                return 0;
            },
            "audio decoder", this);
        if (!thread_) {
            // Nothing takes the jobs: they wait for the next start.
            exited_ = true;
            log(std::string("audio: cannot start the decoder: ") + SDL_GetError());
        }
    }

    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
                if (jobs_.empty()) {
                    exited_ = true;
                    done_.notify_all();
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<bool> stopping_{false};
    bool exited_ = false;
    bool abandoned_ = false;
    SDL_Thread* thread_ = nullptr;
};

// Channels are handed out here, on the main thread, so that the channel a
// player starts on is known before the mixer could finish it. The finished
// callback runs on the audio thread (or inside Mix_HaltChannel): it reads
// which play the channel carried and hands that to the main loop.
struct Device {
    bool tried = false;
    bool open = false;
    int rate = 0;
    int channels = 0;
    int bytesPerFrame = 4;
    int buffer = 0;

    std::mutex mutex;
    std::vector<uint64_t> sessions;  // guarded by mutex

    std::vector<bool> busy;
    std::unordered_map<uint64_t, std::weak_ptr<MixerAudioPlayer>> live;
    uint64_t nextSession = 1;

    Worker decoder;
    // Held by the decoder's jobs, which call into the mixer, and by the
    // output's opening and closing, which remake the mixer's state (its
    // lock among it) under them.
    std::mutex output;
};

Device& device() {
    static Device* d = new Device;  // outlives every player, also at exit
    return *d;
}

// A song's many megabytes take a while to hand back: the worker does it
// while it runs. After the app's end it is done in place, rather than on a
// thread started just for it.
void freeSongChunk(Mix_Chunk* chunk) {
    if (!device().decoder.submitIfRunning([chunk] {
            std::lock_guard lock(device().output);
            Mix_FreeChunk(chunk);
        }))
        Mix_FreeChunk(chunk);
}

void finished(uint64_t session);

void channelDone(int channel) {
    Device& d = device();
    uint64_t session = 0;
    {
        std::lock_guard lock(d.mutex);
        if (channel >= 0 && size_t(channel) < d.sessions.size()) {
            session = d.sessions[size_t(channel)];
            d.sessions[size_t(channel)] = 0;
        }
    }
    if (session)
        RunLoop::main().post([session] { finished(session); });
}

int acquireChannel() {
    Device& d = device();
    auto free = std::find(d.busy.begin(), d.busy.end(), false);
    if (free != d.busy.end()) {
        *free = true;
        return int(free - d.busy.begin());
    }
    int channel = int(d.busy.size());
    int grown = std::max(kInitialChannels, channel * 2);
    {
        std::lock_guard lock(d.mutex);
        d.sessions.resize(size_t(grown), 0);
    }
    Mix_AllocateChannels(grown);
    d.busy.resize(size_t(grown), false);
    d.busy[size_t(channel)] = true;
    return channel;
}

uint64_t bindChannel(int channel, const std::shared_ptr<MixerAudioPlayer>& player) {
    Device& d = device();
    uint64_t session = d.nextSession++;
    {
        std::lock_guard lock(d.mutex);
        d.sessions[size_t(channel)] = session;
    }
    d.live[session] = player;
    return session;
}

// Forgets the play before halting, so the halt reports nothing.
void release(int channel, uint64_t session) {
    Device& d = device();
    {
        std::lock_guard lock(d.mutex);
        if (d.sessions[size_t(channel)] == session)
            d.sessions[size_t(channel)] = 0;
    }
    d.live.erase(session);
    Mix_HaltChannel(channel);
    d.busy[size_t(channel)] = false;
}

SDL_RWops* innerFile(SDL_RWops* wrapper) {
    return static_cast<SDL_RWops*>(wrapper->hidden.unknown.data1);
}

// The file for a decode, read through a wrapper that reports the end of the
// file once `stop` is set, so a decode in hand ends at its next read.
SDL_RWops* stoppableFile(const std::string& path, const std::atomic<bool>* stop) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file || !stop)
        return file;
    SDL_RWops* wrapper = SDL_AllocRW();
    if (!wrapper) {
        SDL_RWclose(file);
        return nullptr;
    }
    wrapper->type = SDL_RWOPS_UNKNOWN;
    wrapper->hidden.unknown.data1 = file;
    wrapper->hidden.unknown.data2 = const_cast<std::atomic<bool>*>(stop);
    wrapper->size = [](SDL_RWops* w) -> Sint64 { return SDL_RWsize(innerFile(w)); };
    wrapper->seek = [](SDL_RWops* w, Sint64 offset, int whence) -> Sint64 {
        return SDL_RWseek(innerFile(w), offset, whence);
    };
    wrapper->read = [](SDL_RWops* w, void* to, size_t size, size_t count) -> size_t {
        if (static_cast<std::atomic<bool>*>(w->hidden.unknown.data2)->load())
            return 0;
        return SDL_RWread(innerFile(w), to, size, count);
    };
    wrapper->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
    wrapper->close = [](SDL_RWops* w) -> int {
        int result = SDL_RWclose(innerFile(w));
        SDL_FreeRW(w);
        return result;
    };
    return wrapper;
}

// The decoder glosses over damaged frames: a file that was opened on its
// header's word is held to the same rules as any other by a walk of its
// whole stream before its first decode. Its player remembers a walk that
// passed (see MixerAudioPlayer::decoded).
bool streamIntact(const std::string& path, const AudioFileInfo& info) {
    return info.wholeStreamChecked || probeAudioFile(path);
}

// The whole file as a chunk in the output's format, or null. Safe on any
// thread once the output is open: it touches no state of the mixer's. A set
// `stop` makes it give up (and give null) at its next read.
Mix_Chunk* decodeChunk(const std::string& path, const AudioFileInfo& info,
                       const std::atomic<bool>* stop = nullptr) {
    if (!streamIntact(path, info))
        return nullptr;
    Mix_Chunk* chunk = nullptr;
    if (info.format == AudioFileInfo::Format::Caf) {
        auto bytes = readWholeFile(path);
        auto pcm = bytes ? decodeCaf(*bytes) : std::nullopt;
        if (!pcm)
            return nullptr;
        auto wav = makeWavImage(*pcm);
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    } else {
        chunk = Mix_LoadWAV_RW(stoppableFile(path, stop), 1);
    }
    if (chunk && stop && stop->load()) {
        Mix_FreeChunk(chunk);
        return nullptr;
    }
    return chunk;
}

class MixerAudioPlayer final : public AudioPlayer {
  public:
    MixerAudioPlayer(std::string path, const AudioFileInfo& info)
        : AudioPlayer(std::move(path), info.duration), info_(info) {}

    ~MixerAudioPlayer() override {
        if (channel_ >= 0)
            release(channel_, session_);
        // It may still be filling the chunk.
        platformDecoder_.reset();
        freePartial();
        if (!chunk_)
            return;
        if (decodesInBackground())
            freeSongChunk(chunk_);
        else
            Mix_FreeChunk(chunk_);
    }

    void channelFinished() {
        // A reopened device may have fewer channels than the one it replaced.
        if (auto& busy = device().busy; size_t(channel_) < busy.size())
            busy[size_t(channel_)] = false;
        channel_ = -1;
        freePartial();
        finishedNaturally(true);
    }

  protected:
    bool prepareOutput() override {
        if (!ensureOpen())
            return false;
        if (chunk_ || decoding_)
            return true;
        if (decodeFailed_)
            return false;
        if (decodesInBackground()) {
            decodeInBackground();
            return true;
        }
        chunk_ = decodeChunk(path(), info_);
        return decoded();
    }

    bool startOutput(double fromSeconds) override {
        if (!prepareOutput())
            return false;
        if (!chunk_) {
            // Starts when the decode lands; the play is already under way.
            pendingStart_ = true;
            pendingFrom_ = fromSeconds;
            return true;
        }
        return startChannel(fromSeconds);
    }

    bool startChannel(double fromSeconds) {
        Mix_Chunk* chunk = chunk_;
        if (fromSeconds > 0) {
            Device& d = device();
            auto frame = uint64_t(fromSeconds * d.rate);
            uint64_t offset = frame * uint64_t(d.bytesPerFrame);
            if (offset < chunk_->alen) {
                partial_ = Mix_QuickLoad_RAW(chunk_->abuf + offset, Uint32(chunk_->alen - offset));
                if (partial_)
                    chunk = partial_;
            }
        }
        int channel = acquireChannel();
        auto self = std::static_pointer_cast<MixerAudioPlayer>(shared_from_this());
        uint64_t session = bindChannel(channel, self);
        channel_ = channel;
        session_ = session;
        applyVolume();
        applyPan();
        if (Mix_PlayChannel(channel, chunk, isLooping() ? -1 : 0) < 0) {
            release(channel, session);
            channel_ = -1;
            freePartial();
            return false;
        }
        return true;
    }

    void stopOutput() override {
        pendingStart_ = false;
        if (channel_ < 0)
            return;
        release(channel_, session_);
        channel_ = -1;
        freePartial();
    }

    void applyVolume() override {
        if (channel_ >= 0)
            Mix_Volume(channel_, int(std::lround(volume() * MIX_MAX_VOLUME)));
    }

    void applyPan() override {
        if (channel_ < 0)
            return;
        float p = pan();
        auto left = Uint8(std::lround(255 * std::min(1.0f, 1.0f - p)));
        auto right = Uint8(std::lround(255 * std::min(1.0f, 1.0f + p)));
        Mix_SetPanning(channel_, left, right);
    }

  private:
    bool decodesInBackground() const { return duration() > kBackgroundDecodeSeconds; }

    // After a decode: false, logged, when it gave nothing.
    bool decoded() {
        if (chunk_) {
            info_.wholeStreamChecked = true;  // the decode's walk passed
            return true;
        }
        // An output that closed meanwhile is no fault of the file's: the
        // next device tries again.
        if (isOpen()) {
            decodeFailed_ = true;
            logOnce("sound decode:" + path(), "The sound file " + path() + " cannot be decoded");
        }
        return false;
    }

    void decodeInBackground() {
        decoding_ = true;
        if (decodeOnThePlatform())
            return;
        std::weak_ptr<MixerAudioPlayer> weak =
            std::static_pointer_cast<MixerAudioPlayer>(shared_from_this());
        device().decoder.submit([weak, path = path(), info = info_] {
            // A decode given up at the app's end lands as no chunk, so the
            // play it was for ends and the player may decode again later.
            const auto& stopping = device().decoder.stopping();
            Mix_Chunk* chunk = nullptr;
            if (!stopping) {
                std::lock_guard lock(device().output);
                chunk = decodeChunk(path, info, &stopping);
            }
            bool givenUp = !chunk && stopping;
            RunLoop::main().post([weak, chunk, givenUp] {
                if (auto player = weak.lock())
                    player->backgroundDecodeDone(chunk, givenUp);
                else if (chunk)
                    freeSongChunk(chunk);
            });
        });
    }

    // The platform's decoder, where it gives one (the browser's, whose page
    // has one thread that a song's decode would hold for a long frame).
    bool decodeOnThePlatform() {
        Device& d = device();
        // It decodes 16-bit stereo and reads no CAF; the mixer's own decoder
        // takes those.
        if (!SongDecoder::isInstalled() || d.channels != 2 || d.bytesPerFrame != 4 ||
            info_.format == AudioFileInfo::Format::Caf)
            return false;
        // The platform's decoder may gloss over damaged frames too, so the
        // walk is kept: here, once, at the first play, on the main thread
        // (where an open of the whole stream would have done it). A damaged
        // file takes the common path, which reports it.
        if (!streamIntact(path(), info_))
            return false;
        info_.wholeStreamChecked = true;
        std::weak_ptr<MixerAudioPlayer> weak =
            std::static_pointer_cast<MixerAudioPlayer>(shared_from_this());
        platformDecoder_ = SongDecoder::start(path(), d.rate, [weak](Mix_Chunk* chunk) {
            if (auto player = weak.lock()) {
                player->backgroundDecodeDone(chunk, false);
            } else if (chunk) {
                Mix_FreeChunk(chunk);
            }
        });
        return platformDecoder_ != nullptr;
    }

    // A decode `givenUp` at the app's end is no fault of the file's, even
    // when a later sound has opened the output again by the time it lands.
    void backgroundDecodeDone(Mix_Chunk* chunk, bool givenUp) {
        decoding_ = false;
        chunk_ = chunk;
        bool ok = !givenUp && decoded();
        if (!pendingStart_)
            return;
        pendingStart_ = false;
        // The song is heard from its start, a moment after it was asked for;
        // the position follows what is heard. The output may have closed
        // while the song decoded.
        if (!ok || !isOpen() || !startChannel(pendingFrom_)) {
            outputLost();
            return;
        }
        restartClock(pendingFrom_);
    }

    void freePartial() {
        if (partial_)
            Mix_FreeChunk(partial_);
        partial_ = nullptr;
    }

    AudioFileInfo info_;
    std::unique_ptr<SongDecoder> platformDecoder_;
    Mix_Chunk* chunk_ = nullptr;
    Mix_Chunk* partial_ = nullptr;
    bool decodeFailed_ = false;
    bool decoding_ = false;
    bool pendingStart_ = false;
    double pendingFrom_ = 0;
    int channel_ = -1;
    uint64_t session_ = 0;
};

void finished(uint64_t session) {
    Device& d = device();
    auto it = d.live.find(session);
    if (it == d.live.end())
        return;
    auto player = it->second.lock();
    d.live.erase(it);
    if (player)
        player->channelFinished();
}

}  // namespace

bool ensureOpen() {
    Device& d = device();
    if (d.tried)
        return d.open;
    d.tried = true;
    std::lock_guard lock(d.output);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(kRequestedRate, AUDIO_S16SYS, 2, kRequestedBuffer) != 0) {
        log(std::string("audio: no output: ") + SDL_GetError());
        return false;
    }
    // The MP3 decoder is loaded here, on the main thread, so that decodes
    // on the worker and in place never race to load it.
    Mix_Init(MIX_INIT_MP3);
    // Started with the output, so no song's first play waits for a thread.
    d.decoder.start();
    Uint16 format = 0;
    Mix_QuerySpec(&d.rate, &format, &d.channels);
    d.bytesPerFrame = int(SDL_AUDIO_BITSIZE(format) / 8) * d.channels;
    d.buffer = kRequestedBuffer;
    {
        std::lock_guard lock(d.mutex);
        d.sessions.assign(kInitialChannels, 0);
    }
    Mix_AllocateChannels(kInitialChannels);
    d.busy.assign(kInitialChannels, false);
    Mix_ChannelFinished(channelDone);
    d.open = true;
    return true;
}

bool isOpen() {
    return device().open;
}

namespace {
void closeOutput() {
    Device& d = device();
    std::lock_guard lock(d.output);
    // Every sound ends as a halt reports it; the chunks stay with their
    // players for the next device.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    d.open = false;
    std::fill(d.busy.begin(), d.busy.end(), false);
}

// The decode in hand gives up and the decoder ends, for a moment at most;
// the next open starts it again.
bool stopDecoder(std::chrono::milliseconds limit) {
    bool joined = device().decoder.stop(limit);
    if (!joined)
        log("audio: the decoder did not stop in time; leaving it to finish on its own");
    return joined;
}
}  // namespace

void deviceRemoved() {
    if (!device().open)
        return;
    log("audio: the output device went away; playing silently until one returns");
    stopDecoder(std::chrono::seconds(1));
    closeOutput();
}

bool shutdown(std::chrono::milliseconds decoderLimit) {
    Device& d = device();
    bool joined = stopDecoder(decoderLimit);
    if (d.open)
        closeOutput();
    d.tried = false;
    return joined;
}

bool deviceAdded() {
    Device& d = device();
    if (d.open || !d.tried)
        return false;
    d.tried = false;
    return true;
}

int bufferFrames() {
    return device().open ? device().buffer : 0;
}

int sampleRate() {
    return device().open ? device().rate : 0;
}

std::shared_ptr<AudioPlayer> openPlayer(const std::string& path, const AudioFileInfo& info) {
    return std::make_shared<MixerAudioPlayer>(path, info);
}

}  // namespace tk::mixer
