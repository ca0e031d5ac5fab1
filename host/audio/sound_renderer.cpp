#include "host/audio/sound_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/audio/channel_map.h"
#include "host/audio/resampler.h"

namespace host::audio {
namespace {

// The renderings one pass makes of the same span: mono, stereo, or both from one reading of the
// sources.
constexpr int kMaxRenderings = 2;

// The frame grid of a pass: every source is sampled at the frames j / rate of its own time, for
// each of `count` renderings with its own channel count.
struct Grid {
    int64_t rate;
    int count;
    std::array<int, kMaxRenderings> channels;
};

size_t Samples(int64_t frames, int channels)
{
    return static_cast<size_t>(frames) * static_cast<size_t>(channels);
}

size_t Samples(int64_t frames, const Grid& grid, int r)
{
    return Samples(frames, grid.channels[static_cast<size_t>(r)]);
}

// The mixes of a span, one for each rendering of the pass.
struct Mixes {
    std::array<std::span<float>, kMaxRenderings> of{};

    // Frames [at, at + frames) of every mix (to its end without `frames`).
    Mixes Part(const Grid& grid, int64_t at, int64_t frames = -1) const
    {
        Mixes part;
        for (int r = 0; r < grid.count; ++r) {
            const std::span<float> mix = of[static_cast<size_t>(r)];
            part.of[static_cast<size_t>(r)] =
                frames < 0 ? mix.subspan(Samples(at, grid, r))
                           : mix.subspan(Samples(at, grid, r), Samples(frames, grid, r));
        }
        return part;
    }
};

// The most clips one rendering may play, counting a clip once for every place its composition is
// nested in: enough for any real project, and a bound on projects that nest a shared composition
// at many levels (30 levels each holding the one below twice would be 2^30 clips).
constexpr uint64_t kMaxClipRenders = 100000;

// Frames [first, first + count) of the grid in a source's own time.
struct FrameRange {
    int64_t first;
    int64_t count;
};

// A span of a timeline, for the renderings kept while one block of a rendering is made: the
// block's frames, and the whole span its clips play over the rendering (their resampling depends
// on it).
struct SpanKey {
    const SoundTimeline* timeline;
    int64_t wholeFirst;
    int64_t wholeCount;
    int64_t first;
    int64_t count;
    friend auto operator<=>(const SpanKey&, const SpanKey&) = default;
};

// A rendered span of a shared timeline, for each rendering of the pass, with its memory held
// against the budget.
struct KeptSpan {
    explicit KeptSpan(SoundBudget* budget) : lease(budget) {}
    BudgetLease lease;
    std::array<std::vector<float>, kMaxRenderings> sound;
};

// One channel of one rendering of a resampled file, with its own resampler: the frames it made
// and has not yet added to the mix, from grid frame `madeAt` on, and where it is in the pieces
// of input staged for the resamplers.
struct ResampleJob {
    int rendering = 0;
    int channel = 0;
    detail::ResampleStream stream;
    std::span<const float> made;
    int64_t madeAt = 0;
    int64_t piece = 0;    // the staged piece it takes its input from next
    int64_t pieceAt = 0;  // the frames of that piece it has taken
    SoundStatus status = SoundStatus::Ok();
};

// The file's frames [from, from + frames) read and mapped to each rendering's channels
// (interleaved, silence outside the file), waiting for every resampler to take its channel.
struct StagedPiece {
    int64_t from = 0;
    int64_t frames = 0;
    std::array<std::vector<float>, kMaxRenderings> sound;
    size_t pending = 0;  // the resamplers that have not taken all of it yet
};

// The pieces staged at once: one read while the resamplers take the others.
constexpr int64_t kStagedPieces = 3;

// A resampled file as one clip plays it over the whole rendering, continued from one block of
// the mix to the next: the resamplers run without a break through the file's frames [inFirst,
// inEnd), from a margin before the play to a margin after it, and give the grid frames [lo, hi).
// The file is read a piece at a time into the staged pieces, each of which every resampler takes
// in turn.
struct ResampledPlay {
    explicit ResampledPlay(SoundBudget* budget) : lease(budget) {}
    BudgetLease lease;
    const SoundFile* file = nullptr;
    int64_t lo = 0;
    int64_t hi = 0;
    int64_t inNext = 0;  // the next file frame to be staged
    int64_t inEnd = 0;
    int64_t pieceFrames = 0;
    std::array<StagedPiece, kStagedPieces> pieces;
    int64_t staged = 0;  // pieces staged so far: piece n is in pieces[n % kStagedPieces]
    std::vector<std::unique_ptr<ResampleJob>> jobs;
};

// The clips that lead from the rendered source to a file, by their indices: what tells the plays
// of a file apart from one block to the next.
using ClipPath = std::vector<uint32_t>;

// What one rendering shares between its sources: the grid, the budget every buffer is reserved
// from, the timelines that more than one clip plays (their spans are rendered once and kept), the
// clips played so far and the resampled files being played.
struct RenderContext {
    Grid grid;
    SoundBudget* budget = nullptr;
    std::set<const SoundTimeline*> shared;
    std::map<SpanKey, std::unique_ptr<KeptSpan>> kept;
    uint64_t clipRenders = 0;
    // One reader for each file the rendering plays, opened on first use.
    std::map<const SoundFile*, std::unique_ptr<SoundFile::Reader>> readers;
    // The clip being played, and the resampled files' plays by the clips that lead to them.
    ClipPath path;
    std::map<ClipPath, std::unique_ptr<ResampledPlay>> plays;
    // Work left from the block before (its conversion to 16-bit), done by whoever would
    // otherwise wait for the resamplers, or after the block at the latest.
    std::function<void()> aside;
};

// A buffer of `samples` floats, zero-filled, reserved from the budget first.
SoundStatus MakeBuffer(BudgetLease& lease, size_t samples, const std::string& what,
                       std::vector<float>& buffer)
{
    // Reserving comes first so that a refused buffer is never allocated. The zero fill matters as
    // well: callers add into the buffer or write only part of it and rely on the rest being
    // silent.
    SoundStatus status = lease.Add(samples * sizeof(float), what);
    if (status.ok()) {
        buffer.assign(samples, 0.0f);
    }
    return status;
}

// Marks the timelines that more than one clip plays, walking each timeline's clips once, and
// tells whether an audible file plays at a rate other than `rate` (and so is resampled).
void FindShared(const SoundSource& source, std::set<const SoundTimeline*>& seen,
                std::set<const SoundTimeline*>& shared, int depth, int64_t rate, bool& resampled)
{
    if (const SoundFile* file = source.file()) {
        resampled = resampled || (file->ok() && file->rate() != rate);
        return;
    }
    const SoundTimeline* timeline = source.timeline();
    if (timeline == nullptr || depth > kMaxNesting) {
        return;
    }
    if (!seen.insert(timeline).second) {
        shared.insert(timeline);
        return;
    }
    for (const SoundClip& clip : timeline->clips) {
        if (clip.audible) {
            FindShared(clip.source, seen, shared, depth + 1, rate, resampled);
        }
    }
}

// mix[i] += sound[i], four at a time on SSE2 (the same additions, each rounded alone).
void AddInto(std::span<float> mix, std::span<const float> sound)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= sound.size(); i += 4) {
        _mm_storeu_ps(mix.data() + i, _mm_add_ps(_mm_loadu_ps(mix.data() + i), _mm_loadu_ps(sound.data() + i)));
    }
#endif
    for (; i < sound.size(); ++i) {
        mix[i] += sound[i];
    }
}

// Adds one channel's sound to channel `channel` of an interleaved mix of `channels` channels.
void AddChannelInto(std::span<float> mix, int channels, int channel, std::span<const float> sound)
{
    const size_t width = static_cast<size_t>(channels);
    float* to = mix.data() + channel;
    for (size_t i = 0; i < sound.size(); ++i) {
        to[i * width] += sound[i];
    }
}

// A resampling that is long enough to be worth a thread of its own.
constexpr int64_t kThreadedResampleFrames = 65536;

// The most input frames a resampler holds at a time.
constexpr int64_t kMaxResampleInputFrames = int64_t{1} << 18;

// Starts the play of a resampled file over grid frames [lo, hi) of the file's own time: a
// resampler for each channel of each rendering, all fed the file's frames from a margin before
// the span to a margin after it, so that the filter has settled at the span's edges.
SoundStatus StartPlay(const SoundFile& file, int64_t lo, int64_t hi, RenderContext& context,
                      std::unique_ptr<ResampledPlay>& play)
{
    const Grid& grid = context.grid;
    const int64_t fileRate = file.rate();
    // A block of `inBlock` file frames resamples to exactly `outBlock` grid frames. Starting the
    // resampler's input on a block boundary puts its output frames on the grid itself.
    const int64_t common = std::gcd(fileRate, grid.rate);
    const int64_t inBlock = fileRate / common;
    const int64_t outBlock = grid.rate / common;
    const int64_t margin = detail::ResampleMargin(fileRate, grid.rate);
    int64_t inFirst = LastFrameAtOrBefore(SoundTime{lo, grid.rate}, fileRate) - margin;
    inFirst = (inFirst >= 0 ? inFirst / inBlock : -((-inFirst + inBlock - 1) / inBlock)) * inBlock;
    const int64_t inEnd = FirstFrameAtOrAfter(SoundTime{hi, grid.rate}, fileRate) + margin;
    const int64_t outFirst = inFirst / inBlock * outBlock;  // grid frame of the first output
    // The file is staged in pieces of half a reading block; each resampler holds the input of a
    // step and a piece beside it, so that it takes in a whole piece whenever it wants input.
    const int64_t pieceFrames = std::min(inEnd - inFirst, kReadBlockFrames / 2);
    const int64_t capacity = std::min(
        {inEnd - inFirst, pieceFrames + detail::ResampleStream::StepInput(fileRate, grid.rate), kMaxResampleInputFrames});

    auto made = std::make_unique<ResampledPlay>(context.budget);
    made->file = &file;
    made->lo = lo;
    made->hi = hi;
    made->inNext = inFirst;
    made->inEnd = inEnd;
    made->pieceFrames = pieceFrames;
    int jobs = 0;
    for (int r = 0; r < grid.count; ++r) {
        jobs += grid.channels[static_cast<size_t>(r)];
    }
    const std::string what = "'" + file.path() + "': rendering buffers";
    SoundStatus status = made->lease.Add(
        static_cast<uint64_t>(jobs) * detail::ResampleStream::Bytes(fileRate, grid.rate, 1, capacity), what);
    for (StagedPiece& piece : made->pieces) {
        for (int r = 0; r < grid.count && status.ok(); ++r) {
            status = MakeBuffer(made->lease, Samples(made->pieceFrames, grid, r), what,
                                piece.sound[static_cast<size_t>(r)]);
        }
    }
    // Every channel of every rendering is resampled on its own, from its own input.
    for (int r = 0; r < grid.count && status.ok(); ++r) {
        for (int c = 0; c < grid.channels[static_cast<size_t>(r)] && status.ok(); ++c) {
            auto job = std::make_unique<ResampleJob>();
            job->rendering = r;
            job->channel = c;
            job->madeAt = outFirst;
            status = job->stream.Start(fileRate, grid.rate, 1, inEnd - inFirst, capacity);
            made->jobs.push_back(std::move(job));
        }
    }
    if (!status.ok()) {
        return status.code == SoundError::OutOfMemory
                   ? status
                   : SoundStatus::Fail(status.code, "'" + file.path() + "': " + status.message);
    }
    play = std::move(made);
    return SoundStatus::Ok();
}

SoundStatus AddSource(const SoundSource& source, FrameRange whole, int64_t first, int64_t count,
                      RenderContext& context, const Mixes& mix, int depth);

// Adds the file's sound at grid frames [first, first + count) to each mix, one block of the
// frames `whole` the clip plays over the rendering.
SoundStatus AddFile(const SoundFile& file, FrameRange whole, int64_t first, int64_t count,
                    RenderContext& context, const Mixes& mix)
{
    const Grid& grid = context.grid;
    std::unique_ptr<SoundFile::Reader>& reader = context.readers[&file];
    SoundStatus status = reader ? SoundStatus::Ok() : file.OpenReader(context.budget, reader);
    if (!status.ok()) {
        return status;
    }
    const int64_t fileRate = file.rate();
    // The length there is to read, which a damaged header may overstate: past what the stream
    // holds, the reader gives silence.
    const int64_t fileFrames = reader->frames();
    BudgetLease lease(context.budget);
    const std::string what = "'" + file.path() + "': rendering buffers";

    // The file's frames [from, to), read once and mapped to each rendering's channels, with
    // silence outside the file, given to `take(rendering, frame, mapped)` a block at a time. A
    // file with the rendering's own channel count is taken as it is read (mapping would copy it).
    std::array<std::vector<float>, kMaxRenderings> mappedBlock;
    auto mapped = [&](int64_t from, int64_t to, auto take) -> SoundStatus {
        const int64_t lo = std::max<int64_t>(from, 0);
        const int64_t hi = std::min(to, fileFrames);
        for (int r = 0; r < grid.count && lo < hi; ++r) {
            std::vector<float>& block = mappedBlock[static_cast<size_t>(r)];
            const size_t size = Samples(std::min(hi - lo, kReadBlockFrames), grid, r);
            if (file.channels() == grid.channels[static_cast<size_t>(r)] || block.size() >= size) {
                continue;
            }
            lease.Drop(block.size() * sizeof(float));
            std::vector<float>().swap(block);
            SoundStatus made = MakeBuffer(lease, size, what, block);
            if (!made.ok()) {
                return made;
            }
        }
        for (int64_t at = lo; at < hi; at += kReadBlockFrames) {
            const int64_t n = std::min(hi - at, kReadBlockFrames);
            std::span<const float> frames;
            SoundStatus read = reader->Read(at, n, frames);
            if (!read.ok()) {
                return read;
            }
            for (int r = 0; r < grid.count; ++r) {
                const int channels = grid.channels[static_cast<size_t>(r)];
                if (file.channels() == channels) {
                    take(r, at, frames.first(Samples(n, channels)));
                    continue;
                }
                const std::span<float> block =
                    std::span<float>(mappedBlock[static_cast<size_t>(r)]).first(Samples(n, channels));
                detail::MapChannels(frames, n, file.leftWeights(), file.rightWeights(), channels, block);
                take(r, at, std::span<const float>(block));
            }
        }
        return SoundStatus::Ok();
    };

    if (fileRate == grid.rate) {
        const int64_t lo = std::max<int64_t>(first, 0);
        const int64_t hi = std::min(first + count, fileFrames);
        if (lo >= hi) {
            return SoundStatus::Ok();
        }
        return mapped(lo, hi, [&](int r, int64_t at, std::span<const float> sound) {
            AddInto(mix.of[static_cast<size_t>(r)].subspan(Samples(at - first, grid, r)), sound);
        });
    }

    // Grid frames j with j / rate before the file's end.
    const int64_t gridEnd = FirstFrameAtOrAfter(SoundTime{fileFrames, fileRate}, grid.rate);
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min(first + count, gridEnd);
    if (lo >= hi) {
        return SoundStatus::Ok();
    }
    std::unique_ptr<ResampledPlay>& play = context.plays[context.path];
    const int64_t wholeLo = std::max<int64_t>(whole.first, 0);
    const int64_t wholeHi = std::min(whole.first + whole.count, gridEnd);
    if (!play || play->file != &file || play->lo != wholeLo || play->hi != wholeHi ||
        play->jobs.front()->madeAt > lo) {
        // A play that cannot go on to this block starts again: its frames come out the same.
        // A file read span by span has its reading block before the resamplers their buffers.
        play.reset();
        status = reader->ReserveBlock();
        if (status.ok()) {
            status = StartPlay(file, wholeLo, wholeHi, context, play);
        }
        if (!status.ok()) {
            return status;
        }
    }
    std::vector<std::unique_ptr<ResampleJob>>& jobs = play->jobs;
    ResampleJob& lead = *jobs.front();

    // The resamplers run on threads of their own while this one stages the file's next piece
    // beside them. What each resampler makes depends only on its input, never on when it gets
    // it, so the frames are the same however the work falls on the threads.
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;   // a resampler failed, or a piece could not be read
    size_t running = 0;  // the resamplers on threads that have not finished this block

    // Runs a resampler until it has added its frames in [lo, hi) to its channel of its mix
    // (dropping those before), fails or is stopped: true. When it wants a piece not staged yet it
    // waits for it with `wait`, otherwise it returns false and goes on from there when run again.
    auto advance = [&](ResampleJob& job, bool wait) {
        const int channels = grid.channels[static_cast<size_t>(job.rendering)];
        const std::span<float> to = mix.of[static_cast<size_t>(job.rendering)];
        while (job.status.ok()) {
            const int64_t drop = std::clamp<int64_t>(lo - job.madeAt, 0, static_cast<int64_t>(job.made.size()));
            const int64_t add = std::clamp<int64_t>(hi - job.madeAt - drop, 0,
                                                    static_cast<int64_t>(job.made.size()) - drop);
            if (add > 0) {
                AddChannelInto(to.subspan(Samples(job.madeAt + drop - first, channels)), channels, job.channel,
                               job.made.subspan(static_cast<size_t>(drop), static_cast<size_t>(add)));
            }
            job.made = job.made.subspan(static_cast<size_t>(drop + add));
            job.madeAt += drop + add;
            if (job.madeAt >= hi) {
                return true;
            }
            if (job.stream.Wanted() > 0) {
                {
                    std::unique_lock<std::mutex> hold(lock);
                    if (wait) {
                        changed.wait(hold, [&] { return stop || play->staged > job.piece; });
                    }
                    if (stop) {
                        return true;
                    }
                    if (play->staged <= job.piece) {
                        return false;
                    }
                }
                // Its channel of the piece, as much as the resampler holds.
                StagedPiece& piece = play->pieces[static_cast<size_t>(job.piece % kStagedPieces)];
                const int64_t frames = std::min(job.stream.Room(), piece.frames - job.pieceAt);
                const float* from = piece.sound[static_cast<size_t>(job.rendering)].data() +
                                    Samples(job.pieceAt, channels) + job.channel;
                float* into = job.stream.Extend(frames).data();
                for (size_t i = 0; i < static_cast<size_t>(frames); ++i) {
                    into[i] = from[i * static_cast<size_t>(channels)];
                }
                job.pieceAt += frames;
                if (job.pieceAt == piece.frames) {
                    ++job.piece;
                    job.pieceAt = 0;
                    std::lock_guard<std::mutex> hold(lock);
                    if (--piece.pending == 0) {
                        changed.notify_all();
                    }
                }
                continue;
            }
            if (job.stream.ended()) {
                job.status = SoundStatus::Fail(
                    SoundError::ResampleFailed,
                    "resampling from " + std::to_string(fileRate) + " Hz to " + std::to_string(grid.rate) +
                        " Hz gave " + std::to_string(std::max<int64_t>(job.madeAt - wholeLo, 0)) + " of " +
                        std::to_string(wholeHi - wholeLo) + " frames");
                break;
            }
            job.status = job.stream.Step(job.made);
        }
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
        changed.notify_all();
        return true;
    };

    // Reads the file's next frames, as many as a piece holds, into `piece`, mapped to each
    // rendering's channels, with silence outside the file.
    auto stage = [&](StagedPiece& piece) -> SoundStatus {
        piece.from = play->inNext;
        piece.frames = std::min(play->pieceFrames, play->inEnd - play->inNext);
        const int64_t readFrom = std::clamp<int64_t>(0, piece.from, piece.from + piece.frames);
        const int64_t readTo = std::clamp<int64_t>(fileFrames, readFrom, piece.from + piece.frames);
        std::span<const float> frames;
        if (readFrom < readTo) {
            SoundStatus read = reader->Read(readFrom, readTo - readFrom, frames);
            if (!read.ok()) {
                return read;
            }
        }
        for (int r = 0; r < grid.count; ++r) {
            const int channels = grid.channels[static_cast<size_t>(r)];
            const std::span<float> sound =
                std::span<float>(piece.sound[static_cast<size_t>(r)]).first(Samples(piece.frames, channels));
            const size_t before = Samples(readFrom - piece.from, channels);
            const size_t inside = Samples(readTo - readFrom, channels);
            std::fill(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(before), 0.0f);
            std::fill(sound.begin() + static_cast<ptrdiff_t>(before + inside), sound.end(), 0.0f);
            if (inside == 0) {
                continue;
            }
            if (file.channels() == channels) {
                std::ranges::copy(frames, sound.begin() + static_cast<ptrdiff_t>(before));
            } else {
                detail::MapChannels(frames, readTo - readFrom, file.leftWeights(), file.rightWeights(), channels,
                                    sound.subspan(before, inside));
            }
        }
        play->inNext += piece.frames;
        return SoundStatus::Ok();
    };

    // A long enough block runs every resampler on a thread; those left without one run here,
    // between the pieces.
    std::vector<std::thread> threads;
    std::vector<bool> here(jobs.size(), true);
    // Stops the resamplers still waiting for a piece (none once every one has reached `hi`).
    auto join = [&] {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
            changed.notify_all();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        threads.clear();
    };
    if (hi - lo >= kThreadedResampleFrames) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            {
                std::lock_guard<std::mutex> hold(lock);
                ++running;
            }
            try {
                threads.emplace_back([&, j] {
                    advance(*jobs[j], true);
                    std::lock_guard<std::mutex> hold(lock);
                    --running;
                    changed.notify_all();
                });
            } catch (const std::system_error&) {
                std::lock_guard<std::mutex> hold(lock);
                --running;
                break;  // no thread to be had: the rest run here
            }
            here[j] = false;
        }
    }
    try {
        std::vector<bool> done(jobs.size(), false);
        for (;;) {
            bool hereDone = true;
            for (size_t j = 0; j < jobs.size(); ++j) {
                if (here[j] && !done[j]) {
                    done[j] = advance(*jobs[j], false);
                    hereDone = hereDone && done[j];
                }
            }
            std::unique_lock<std::mutex> hold(lock);
            // The next piece goes where the piece kStagedPieces before it was, once every
            // resampler has taken that one.
            StagedPiece& next = play->pieces[static_cast<size_t>(play->staged % kStagedPieces)];
            auto goOn = [&] {
                return stop || running == 0 || (play->inNext < play->inEnd && next.pending == 0);
            };
            if (context.aside && !goOn()) {
                hold.unlock();
                std::exchange(context.aside, nullptr)();
                continue;
            }
            changed.wait(hold, goOn);
            if (stop || (hereDone && running == 0)) {
                break;
            }
            if (play->inNext >= play->inEnd || next.pending != 0) {
                continue;
            }
            hold.unlock();
            status = stage(next);
            if (!status.ok()) {
                break;
            }
            hold.lock();
            next.pending = jobs.size();
            ++play->staged;
            changed.notify_all();
        }
    } catch (...) {
        join();
        throw;
    }
    join();
    for (const std::unique_ptr<ResampleJob>& job : jobs) {
        if (status.ok() && !job->status.ok()) {
            status = SoundStatus::Fail(job->status.code, "'" + file.path() + "': " + job->status.message);
        }
    }
    if (!status.ok()) {
        return status;
    }
    if (status.ok() && lead.madeAt >= play->hi) {
        context.plays.erase(context.path);
    }
    return status;
}

// The index counts from 0, so "'Main' clip 2" is the third entry of that timeline's clips.
std::string ClipPlace(const SoundTimeline& timeline, size_t index)
{
    const std::string owner = timeline.name.empty() ? "timeline" : "'" + timeline.name + "'";
    return owner + " clip " + std::to_string(index);
}

// Must pass before any of the clip's times are put on the grid: the frame functions divide by the
// scale and count on the bounds that CheckTime enforces.
SoundStatus CheckClip(const SoundClip& clip, const std::string& place)
{
    if (clip.source.empty()) {
        return SoundStatus::Fail(SoundError::BadRequest, place + ": the clip has no sound source");
    }
    for (auto [time, what] : {std::pair{clip.offset, "offset"}, std::pair{clip.inPoint, "in point"},
                              std::pair{clip.duration, "duration"}}) {
        SoundStatus status = CheckTime(time, place + " " + what);
        if (!status.ok()) {
            return status;
        }
    }
    // CheckTime limits the magnitude only, so the sign of a duration needs a test of its own.
    if (clip.duration.value < 0) {
        return SoundStatus::Fail(SoundError::BadRequest,
                                 place + ": negative duration " + FormatTime(clip.duration));
    }
    const SoundRatio s = clip.stretch;
    const std::string stretch = std::to_string(s.num) + "/" + std::to_string(s.den);
    // Tests the sign of the ratio, not of its parts: -1/1 is refused here, whereas 2/2 and -1/-1
    // both equal 1 and are accepted. A positive ratio such as 2/1 goes on to the Unsupported error
    // below.
    if (s.den == 0 || s.num == 0 || (s.num < 0) != (s.den < 0)) {
        return SoundStatus::Fail(SoundError::BadRequest,
                                 place + ": time stretch " + stretch + " is not positive");
    }
    if (s.num != s.den) {
        return SoundStatus::Fail(SoundError::Unsupported,
                                 place + ": time stretch " + stretch +
                                     " is not supported; only clips at their own speed play");
    }
    return SoundStatus::Ok();
}

// Adds the timeline's sound at grid frames [first, first + count) to `mix`, one block of the
// frames `whole` it plays over the rendering.
SoundStatus AddTimeline(const SoundTimeline& timeline, FrameRange whole, int64_t first, int64_t count,
                        RenderContext& context, const Mixes& mix, int depth)
{
    const Grid& grid = context.grid;
    const std::string owner = timeline.name.empty() ? "timeline" : "'" + timeline.name + "'";
    if (depth >= kMaxNesting) {
        return SoundStatus::Fail(SoundError::NestingTooDeep,
                                 owner + ": timelines nested more than " +
                                     std::to_string(kMaxNesting) +
                                     " deep; does a composition contain itself?");
    }
    int64_t lo = first;
    int64_t hi = first + count;
    int64_t wholeLo = whole.first;
    int64_t wholeHi = whole.first + whole.count;
    if (timeline.duration) {
        SoundStatus status = CheckTime(*timeline.duration, owner + " duration");
        if (!status.ok()) {
            return status;
        }
        const int64_t end = FirstFrameAtOrAfter(*timeline.duration, grid.rate);
        lo = std::max<int64_t>(lo, 0);
        hi = std::min(hi, end);
        wholeLo = std::max<int64_t>(wholeLo, 0);
        wholeHi = std::min(wholeHi, end);
    }
    for (size_t i = 0; i < timeline.clips.size(); ++i) {
        const SoundClip& clip = timeline.clips[i];
        if (!clip.audible) {
            continue;
        }
        const std::string place = ClipPlace(timeline, i);
        SoundStatus status = CheckClip(clip, place);
        if (!status.ok()) {
            return status;
        }
        // Clip frame j plays at timeline frame j + offset; its audible window is
        // [inPoint, inPoint + duration) of its own time.
        const int64_t offset = NearestFrame(clip.offset, grid.rate);
        const int64_t windowLo = FirstFrameAtOrAfter(clip.inPoint, grid.rate);
        const int64_t windowHi = FirstFrameAtOrAfter(clip.inPoint, clip.duration, grid.rate);
        const int64_t clipLo = std::max(lo - offset, windowLo);
        const int64_t clipHi = std::min(hi - offset, windowHi);
        if (clipLo >= clipHi) {
            continue;
        }
        const int64_t clipWholeLo = std::max(wholeLo - offset, windowLo);
        const int64_t clipWholeHi = std::min(wholeHi - offset, windowHi);
        if (++context.clipRenders > kMaxClipRenders) {
            return SoundStatus::Fail(SoundError::BadRequest,
                                     place + ": the rendering plays more than " +
                                         std::to_string(kMaxClipRenders) +
                                         " clips; are compositions nested inside each other too "
                                         "often?");
        }
        context.path.push_back(static_cast<uint32_t>(i));
        status = AddSource(clip.source, FrameRange{clipWholeLo, clipWholeHi - clipWholeLo}, clipLo,
                           clipHi - clipLo, context, mix.Part(grid, clipLo + offset - first, clipHi - clipLo),
                           depth + 1);
        context.path.pop_back();
        if (!status.ok()) {
            return SoundStatus::Fail(status.code, place + ": " + status.message);
        }
    }
    return SoundStatus::Ok();
}

SoundStatus AddSource(const SoundSource& source, FrameRange whole, int64_t first, int64_t count,
                      RenderContext& context, const Mixes& mix, int depth)
{
    if (const SoundFile* file = source.file()) {
        return AddFile(*file, whole, first, count, context, mix);
    }
    const SoundTimeline* timeline = source.timeline();
    if (timeline == nullptr) {
        return SoundStatus::Fail(SoundError::BadRequest, "no sound source");
    }
    if (!context.shared.contains(timeline)) {
        return AddTimeline(*timeline, whole, first, count, context, mix, depth);
    }
    // A timeline that several clips play is rendered once for each span it is asked for.
    const SpanKey key{timeline, whole.first, whole.count, first, count};
    auto it = context.kept.find(key);
    if (it == context.kept.end()) {
        auto kept = std::make_unique<KeptSpan>(context.budget);
        const std::string owner = timeline->name.empty() ? "timeline" : "'" + timeline->name + "'";
        Mixes sound;
        SoundStatus status = SoundStatus::Ok();
        for (int r = 0; r < context.grid.count && status.ok(); ++r) {
            std::vector<float>& buffer = kept->sound[static_cast<size_t>(r)];
            status = MakeBuffer(kept->lease, Samples(count, context.grid, r),
                                owner + ": a shared rendering", buffer);
            sound.of[static_cast<size_t>(r)] = buffer;
        }
        if (status.ok()) {
            status = AddTimeline(*timeline, whole, first, count, context, sound, depth);
        }
        if (!status.ok()) {
            return status;
        }
        it = context.kept.emplace(key, std::move(kept)).first;
    }
    for (int r = 0; r < context.grid.count; ++r) {
        AddInto(mix.of[static_cast<size_t>(r)], it->second->sound[static_cast<size_t>(r)]);
    }
    return SoundStatus::Ok();
}


// s = round(x * 32768), halves away from zero, clipped to [-32768, 32767]; NaN gives 0. Worked in
// float, where every step is exact: x * 32768 only moves the exponent, the value is clipped
// before it is rounded (so it lies within 2^15, where a float's fraction is exact), and the
// rounding adds the sign when the truncated part is at least one half.
int16_t ToPcm16(float in)
{
    float x = in * 32768.0f;
    if (!(x == x)) {
        return 0;  // NaN from a float file
    }
    x = std::clamp(x, -32768.0f, 32767.0f);
    int32_t t = static_cast<int32_t>(x);
    const float rest = x - static_cast<float>(t);
    t += static_cast<int32_t>(rest >= 0.5f) - static_cast<int32_t>(rest <= -0.5f);
    return static_cast<int16_t>(t);
}

// The same for a run of samples, eight at a time on SSE2.
void ToPcm16(std::span<const float> in, std::span<int16_t> out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 minusHalf = _mm_set1_ps(-0.5f);
    auto four = [&](const float* from) {
        __m128 x = _mm_mul_ps(_mm_loadu_ps(from), scale);
        const __m128 number = _mm_cmpeq_ps(x, x);
        // max and min give their second operand for a NaN; the mask then makes it 0.
        x = _mm_and_ps(_mm_min_ps(_mm_max_ps(x, low), high), number);
        __m128i t = _mm_cvttps_epi32(x);
        const __m128 rest = _mm_sub_ps(x, _mm_cvtepi32_ps(t));
        t = _mm_sub_epi32(t, _mm_castps_si128(_mm_cmpge_ps(rest, half)));
        return _mm_add_epi32(t, _mm_castps_si128(_mm_cmple_ps(rest, minusHalf)));
    };
    for (; i + 8 <= in.size(); i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i),
                         _mm_packs_epi32(four(in.data() + i), four(in.data() + i + 4)));
    }
#endif
    for (; i < in.size(); ++i) {
        out[i] = ToPcm16(in[i]);
    }
}

SoundStatus CheckRequest(const SoundSource& source, SoundTime start, SoundTime duration,
                         int64_t rate, std::span<const int> channelCounts, int64_t& frames)
{
    if (rate < 1 || rate > kMaxSampleRate) {
        return SoundStatus::Fail(SoundError::UnsupportedFormat,
                                 "sample rate " + std::to_string(rate) + " Hz is outside 1.." +
                                     std::to_string(kMaxSampleRate) + " Hz");
    }
    for (int channels : channelCounts) {
        if (channels != 1 && channels != 2) {
            return SoundStatus::Fail(SoundError::UnsupportedFormat,
                                     std::to_string(channels) + " channels requested; 1 or 2 are made");
        }
    }
    SoundStatus status = CheckTime(start, "span start");
    if (status.ok()) {
        status = CheckTime(duration, "span duration");
    }
    if (!status.ok()) {
        return status;
    }
    if (duration.value < 0) {
        return SoundStatus::Fail(SoundError::BadRequest,
                                 "span duration " + FormatTime(duration) + " is negative");
    }
    frames = NearestFrame(duration, rate);
    if (frames > kMaxRenderFrames) {
        return SoundStatus::Fail(SoundError::BadRequest,
                                 "span duration " + FormatTime(duration) + " at " +
                                     std::to_string(rate) + " Hz is " + std::to_string(frames) +
                                     " frames, more than " + std::to_string(kMaxRenderFrames));
    }
    if (source.empty()) {
        return SoundStatus::Fail(SoundError::BadRequest, "no sound source to render");
    }
    return SoundStatus::Ok();
}

// Renders the span once for each of `channelCounts` (one or two renderings) in one pass, into
// the samples `allocate(rendering, frames)` gives once the frame count is known.
template <typename Allocate>
SoundStatus RenderInto(const SoundSource& source, SoundTime start, SoundTime duration,
                       int64_t rate, std::span<const int> channelCounts, SoundBudget* budget,
                       Allocate allocate)
{
    int64_t frames = 0;
    SoundStatus status = CheckRequest(source, start, duration, rate, channelCounts, frames);
    if (!status.ok()) {
        return status;
    }
    RenderContext context;
    context.grid = Grid{rate, static_cast<int>(channelCounts.size()), {}};
    std::copy(channelCounts.begin(), channelCounts.end(), context.grid.channels.begin());
    const Grid& grid = context.grid;
    context.budget = budget;
    std::set<const SoundTimeline*> seen;
    bool resampled = false;
    FindShared(source, seen, context.shared, 0, rate, resampled);
    const int64_t first = NearestFrame(start, rate);
    size_t samples = 0;
    for (int channels : channelCounts) {
        samples += Samples(frames, channels);
    }
    try {
        BudgetLease lease(budget);
        // The rendering is mixed and converted a block at a time. Without resampling every frame
        // depends only on the sources' frames at its own time, so each block is the same as it
        // would be in a mix of the whole span. A resampled file is resampled over all it plays in
        // the whole span, its resamplers carried from one block to the next, so that its filter
        // runs through the span without a break and gives the frames of one resampling of it.
        // Its blocks take turns in two mixes: one is converted to 16-bit beside the resamplers
        // while they fill the other.
        const int64_t block = std::min(frames, resampled ? kResampledMixBlockFrames : kMixBlockFrames);
        std::array<std::array<std::vector<float>, kMaxRenderings>, 2> mixes;
        const size_t turns = resampled ? 2 : 1;
        for (size_t turn = 0; turn < turns; ++turn) {
            for (int r = 0; r < grid.count && status.ok(); ++r) {
                status = MakeBuffer(lease, Samples(block, grid, r), "the mix of the rendering",
                                    mixes[turn][static_cast<size_t>(r)]);
            }
        }
        if (status.ok()) {
            // The rendered samples are held alongside the mix while it is converted.
            status = lease.Add(samples * sizeof(int16_t), "the rendered samples");
        }
        if (!status.ok()) {
            return status;
        }
        std::array<std::span<int16_t>, kMaxRenderings> out;
        for (int r = 0; r < grid.count; ++r) {
            out[static_cast<size_t>(r)] = allocate(r, frames);
        }
        for (int64_t at = 0; at < frames; at += block) {
            const int64_t count = std::min(block, frames - at);
            std::array<std::vector<float>, kMaxRenderings>& turn = mixes[static_cast<size_t>(at / block) % turns];
            Mixes part;
            for (int r = 0; r < grid.count; ++r) {
                const std::span<float> mix = std::span<float>(turn[static_cast<size_t>(r)]).first(Samples(count, grid, r));
                std::fill(mix.begin(), mix.end(), 0.0f);
                part.of[static_cast<size_t>(r)] = mix;
            }
            // The bounds on shared renderings and on clips played hold for each block.
            context.kept.clear();
            context.clipRenders = 0;
            const FrameRange whole = resampled ? FrameRange{first, frames} : FrameRange{first + at, count};
            status = AddSource(source, whole, first + at, count, context, part, 0);
            if (!status.ok()) {
                return status;
            }
            // The block before is converted by now, its mix free for the block after this one.
            if (context.aside) {
                std::exchange(context.aside, nullptr)();
            }
            context.aside = [&grid, &out, part, at] {
                for (int r = 0; r < grid.count; ++r) {
                    const std::span<const float> mix = part.of[static_cast<size_t>(r)];
                    ToPcm16(mix, out[static_cast<size_t>(r)].subspan(Samples(at, grid, r), mix.size()));
                }
            };
            if (turns == 1) {
                std::exchange(context.aside, nullptr)();
            }
        }
        if (context.aside) {
            std::exchange(context.aside, nullptr)();
        }
    } catch (const std::bad_alloc&) {
        std::string counts;
        for (int channels : channelCounts) {
            counts += (counts.empty() ? "" : " and ") + std::to_string(channels);
        }
        return SoundStatus::Fail(SoundError::OutOfMemory,
                                 "not enough memory to render " + std::to_string(frames) +
                                     " frames of " + counts + " channels");
    }
    return SoundStatus::Ok();
}

// Checks that `format` is one the renderer makes, whatever its channel count.
SoundStatus CheckFormat(const SoundFormat& format)
{
    if (format.encoding != SoundEncoding::SignedPcm || format.bytesPerSample != 2) {
        return SoundStatus::Fail(
            SoundError::UnsupportedFormat,
            "sound format with encoding " + std::to_string(static_cast<int32_t>(format.encoding)) +
                " and " + std::to_string(format.bytesPerSample) +
                " bytes per sample; only signed 16-bit PCM (encoding 4, 2 bytes) is made");
    }
    const double rate = format.sampleRate;
    if (!(rate >= 1.0 && rate <= static_cast<double>(kMaxSampleRate)) || std::floor(rate) != rate) {
        return SoundStatus::Fail(SoundError::UnsupportedFormat,
                                 "sample rate " + std::to_string(rate) +
                                     " Hz is not a whole number of frames per second in 1.." +
                                     std::to_string(kMaxSampleRate));
    }
    return SoundStatus::Ok();
}

}  // namespace

SoundStatus Render(const SoundSource& source, SoundTime start, SoundTime duration, int64_t rate,
                   int channels, std::vector<int16_t>& out, SoundBudget* budget)
{
    out.clear();
    const int counts[] = {channels};
    SoundStatus status = RenderInto(source, start, duration, rate, counts, budget, [&](int, int64_t frames) {
        out.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
        return std::span<int16_t>(out);
    });
    if (!status.ok()) {
        out.clear();
    }
    return status;
}

SoundStatus RenderSound(const SoundSource& source, SoundTime start, SoundTime duration,
                        const SoundFormat& format, std::unique_ptr<SoundData>& out,
                        SoundBudget* budget)
{
    out.reset();
    SoundStatus status = CheckFormat(format);
    if (!status.ok()) {
        return status;
    }
    std::unique_ptr<SoundData> data;
    const int counts[] = {format.channels};
    status = RenderInto(source, start, duration, static_cast<int64_t>(format.sampleRate), counts,
                        budget, [&](int, int64_t frames) {
                            data = std::make_unique<SoundData>(format, frames);
                            return data->samples();
                        });
    if (status.ok()) {
        out = std::move(data);
    }
    return status;
}

SoundStatus RenderMonoAndStereo(const SoundSource& source, SoundTime start, SoundTime duration,
                                const SoundFormat& format, std::unique_ptr<SoundData>& mono,
                                std::unique_ptr<SoundData>& stereo, SoundBudget* budget)
{
    mono.reset();
    stereo.reset();
    SoundStatus status = CheckFormat(format);
    if (!status.ok()) {
        return status;
    }
    std::array<std::unique_ptr<SoundData>, kMaxRenderings> data;
    const int counts[] = {1, 2};
    status = RenderInto(source, start, duration, static_cast<int64_t>(format.sampleRate), counts,
                        budget, [&](int r, int64_t frames) {
                            SoundFormat made = format;
                            made.channels = counts[r];
                            data[static_cast<size_t>(r)] = std::make_unique<SoundData>(made, frames);
                            return data[static_cast<size_t>(r)]->samples();
                        });
    if (status.ok()) {
        mono = std::move(data[0]);
        stereo = std::move(data[1]);
    }
    return status;
}

}  // namespace host::audio
