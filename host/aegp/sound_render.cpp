// Rendering an item's sound: a footage item plays its sound file; a composition mixes its layers
// that carry sound, each at its place in composition time, nested compositions included.
#include <map>
#include <set>
#include <utility>

#include "host/aegp/host_state.h"
#include "host/audio/sound_renderer.h"
#include "host/audio/sound_timeline.h"

namespace host::aegp {
namespace {

static_assert(audio::kMaxNesting == kMaxCompositionNesting,
              "the project refuses exactly the nesting that the renderer cannot render");

// Turns a project item into a tree of sound sources and renders a span of it as PCM.
// RenderItemSoundData checks the format and the span, compares the size with the budget and lets
// SourceOf walk the item: footage becomes its sound file, a composition a timeline with clips for
// its layers, and so on downwards. The cache lives for one rendering, while HostSoundBudget ties
// the renderer's buffers to the host's byte count. ItemLength works apart from this and takes a
// length from the sound file when the project has none.
audio::SoundTime ToSoundTime(const Time& t) { return audio::SoundTime{t.value, static_cast<int64_t>(t.scale)}; }

// The sound sources of items, made once for each item in one rendering: a composition nested in
// several places is one shared timeline, so the description stays as small as the project.
using SourceCache = std::map<ItemId, audio::SoundSource>;

audio::SoundSource SourceOf(HostState& s, const Item& item, int depth, SourceCache& cache)
{
    if (const Footage* footage = item.AsFootage()) {
        std::shared_ptr<const audio::SoundFile> file = s.SoundFileOf(*footage);
        return file ? audio::SoundSource(std::move(file)) : audio::SoundSource();
    }
    const Composition* comp = item.AsComposition();
    if (!comp) return {};
    if (auto it = cache.find(item.id); it != cache.end()) return it->second;
    auto timeline = std::make_shared<audio::SoundTimeline>();
    timeline->name = item.name;
    timeline->duration = ToSoundTime(comp->duration);
    // The project refuses compositions inside themselves; the depth check only bounds the walk.
    if (depth >= audio::kMaxNesting) return audio::SoundSource(std::shared_ptr<const audio::SoundTimeline>(timeline));
    for (const Layer& layer : comp->layers) {
        if (!layer.hasAudio || !layer.source) continue;
        const Item* source = s.ItemById(*layer.source);
        if (!source) continue;
        audio::SoundSource sound = SourceOf(s, *source, depth + 1, cache);
        if (sound.empty()) continue;
        audio::SoundClip clip;
        clip.source = std::move(sound);
        clip.offset = ToSoundTime(layer.offset);
        clip.inPoint = ToSoundTime(layer.inPoint);
        clip.duration = ToSoundTime(layer.duration);
        clip.stretch = audio::SoundRatio{layer.stretch.num, layer.stretch.den};
        clip.audible = true;
        timeline->clips.push_back(std::move(clip));
    }
    const audio::SoundSource made{std::shared_ptr<const audio::SoundTimeline>(timeline)};
    cache.emplace(item.id, made);
    return made;
}

// The host's memory budget as the renderer sees it: buffers count with memory blocks and sound
// data objects against the limit (called with the host's lock held).
class HostSoundBudget : public audio::SoundBudget {
public:
    explicit HostSoundBudget(HostState& s) : s_(s) {}
    bool Reserve(uint64_t bytes) override
    {
        // Testing and charging happen together, and a refusal charges nothing. Release must
        // therefore be given only bytes that were reserved.
        if (!s_.FitsBudget(bytes)) return false;
        s_.bytesInUse += bytes;
        return true;
    }
    void Release(uint64_t bytes) override { s_.bytesInUse -= bytes; }
    std::string Describe() const override
    {
        return std::to_string(s_.bytesInUse) + " of " +
               (s_.options.memoryLimit ? std::to_string(*s_.options.memoryLimit) : std::string("unlimited")) +
               " bytes are in use";
    }

private:
    HostState& s_;
};

// Whether two descriptions of an item's sound play the same: the same files (the same objects),
// and timelines with equal durations and equal clips, times compared as written.
bool SameSound(const audio::SoundSource& a, const audio::SoundSource& b,
               std::set<std::pair<const audio::SoundTimeline*, const audio::SoundTimeline*>>& same)
{
    if (a.file() || b.file()) return a.file() == b.file();
    const audio::SoundTimeline* x = a.timeline();
    const audio::SoundTimeline* y = b.timeline();
    if (!x || !y) return x == y;
    // A timeline nested in several places is compared once.
    if (x == y || !same.insert({x, y}).second) return true;
    auto equal = [](const audio::SoundTime& t, const audio::SoundTime& u) {
        return t.value == u.value && t.scale == u.scale;
    };
    if (x->name != y->name || x->clips.size() != y->clips.size() ||
        x->duration.has_value() != y->duration.has_value() ||
        (x->duration && !equal(*x->duration, *y->duration))) {
        return false;
    }
    for (size_t i = 0; i < x->clips.size(); ++i) {
        const audio::SoundClip& c = x->clips[i];
        const audio::SoundClip& d = y->clips[i];
        if (c.audible != d.audible || !equal(c.offset, d.offset) || !equal(c.inPoint, d.inPoint) ||
            !equal(c.duration, d.duration) || c.stretch.num != d.stretch.num ||
            c.stretch.den != d.stretch.den || !SameSound(c.source, d.source, same)) {
            return false;
        }
    }
    return true;
}

bool SameTime(const A_Time& a, const A_Time& b) { return a.value == b.value && a.scale == b.scale; }

}  // namespace

Time ItemLength(HostState& s, const Item& item)
{
    // The file is consulted only for footage with neither a duration nor a sound length of its
    // own. Other items, and files that do not open, fall through to ItemDuration.
    if (const Footage* footage = item.AsFootage(); footage && !footage->duration && !footage->soundLength) {
        if (std::shared_ptr<const audio::SoundFile> file = s.SoundFileOf(*footage); file && file->ok()) {
            const audio::SoundTime length = file->duration();
            // The file's length is wider than a project Time, so it is narrowed only if it fits.
            // At scale 48000 the limit is about 12.4 hours; a longer file falls through rather
            // than being cut off.
            if (length.value <= INT32_MAX && length.scale <= UINT32_MAX) {
                return Time{static_cast<int32_t>(length.value), static_cast<uint32_t>(length.scale)};
            }
        }
    }
    return ItemDuration(item);
}

A_Err RenderItemSoundData(HostState& s, const Item& item, const A_Time& start, const A_Time& duration,
                          const AEGP_SoundDataFormat& format, bool charge,
                          std::unique_ptr<audio::SoundData>& out, std::string& error)
{
    out.reset();
    const Footage* footage = item.AsFootage();
    if (!item.AsComposition() && !(footage && !footage->soundFile.empty())) {
        error = "\"" + item.name + "\" has no sound";
        return A_Err_PARAMETER;
    }
    if (format.encoding != AEGP_SoundEncoding_SIGNED_PCM || format.bytes_per_sampleL != 2 ||
        (format.num_channelsL != 1 && format.num_channelsL != 2)) {
        error = "the host renders signed 16-bit PCM (encoding 4, 2 bytes) with 1 or 2 channels, not "
                "encoding " + std::to_string(format.encoding) + ", " +
                std::to_string(format.bytes_per_sampleL) + " bytes, " +
                std::to_string(format.num_channelsL) + " channels";
        return A_Err_PARAMETER;
    }
    if (!(format.sample_rateF >= 1 && format.sample_rateF <= static_cast<double>(audio::kMaxSampleRate)) ||
        format.sample_rateF != static_cast<double>(static_cast<int64_t>(format.sample_rateF))) {
        error = "sample rate " + std::to_string(format.sample_rateF) +
                " is not a whole number of frames per second from 1 to " +
                std::to_string(audio::kMaxSampleRate);
        return A_Err_PARAMETER;
    }
    if (start.scale == 0 || duration.scale == 0 || duration.value < 0) {
        error = "the span " + std::to_string(start.value) + "/" + std::to_string(start.scale) + " + " +
                std::to_string(duration.value) + "/" + std::to_string(duration.scale) +
                " is not a valid span";
        return A_Err_PARAMETER;
    }

    const int64_t rate = static_cast<int64_t>(format.sample_rateF);
    const audio::SoundTime span = ToSoundTime(ToTime(duration));
    const int64_t frames = audio::NearestFrame(span, rate);
    const uint64_t bytes = static_cast<uint64_t>(std::max<int64_t>(frames, 0)) *
                           static_cast<uint64_t>(format.num_channelsL) * 2;
    const audio::SoundFormat soundFormat{format.sample_rateF, audio::SoundEncoding::SignedPcm, 2,
                                         format.num_channelsL};
    SourceCache sources;
    const audio::SoundSource source = SourceOf(s, item, 0, sources);
    // The stereo rendering made beside the mono one is handed over when this asks for the same
    // sound; any other request gives it up.
    if (std::unique_ptr<HostState::PreparedSound> prepared = std::move(s.preparedSound)) {
        s.bytesInUse -= prepared->stereo->byteCount();
        std::set<std::pair<const audio::SoundTimeline*, const audio::SoundTimeline*>> same;
        if (charge && format.num_channelsL == 2 && prepared->item == item.id &&
            SameTime(prepared->start, start) && SameTime(prepared->duration, duration) &&
            prepared->rate == format.sample_rateF && SameSound(prepared->source, source, same)) {
            out = std::move(prepared->stereo);
            return A_Err_NONE;
        }
    }
    if (charge && !s.FitsBudget(bytes)) {
        error = "the sound of \"" + item.name + "\" needs " + std::to_string(bytes) + " bytes; " +
                std::to_string(s.bytesInUse) + " of " + std::to_string(*s.options.memoryLimit) +
                " bytes are in use";
        return A_Err_ALLOC;
    }

    HostSoundBudget budget(s);
    const audio::SoundTime from = ToSoundTime(ToTime(start));
    if (charge && format.num_channelsL == 1) {
        // A plug-in that loads a layer's mono rendering mostly loads its stereo one next: both
        // are made from one reading of the sources. When both do not fit in the budget, or the
        // pass fails, the mono one is rendered alone (and fails with its own message).
        std::unique_ptr<audio::SoundData> stereo;
        if (audio::RenderMonoAndStereo(source, from, span, soundFormat, out, stereo, &budget).ok()) {
            s.bytesInUse += stereo->byteCount();
            s.preparedSound.reset(new HostState::PreparedSound{item.id, start, duration,
                                                               format.sample_rateF, source,
                                                               std::move(stereo)});
            return A_Err_NONE;
        }
    }
    const audio::SoundStatus status = audio::RenderSound(source, from, span, soundFormat, out, &budget);
    if (status.ok()) return A_Err_NONE;
    error = status.message;
    switch (status.code) {
    case audio::SoundError::BadRequest:
    case audio::SoundError::UnsupportedFormat:
        return A_Err_PARAMETER;
    case audio::SoundError::OutOfMemory:
        return A_Err_ALLOC;
    default:
        return A_Err_GENERIC;
    }
}

}  // namespace host::aegp
