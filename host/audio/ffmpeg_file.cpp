/*
 * Opens a media file with FFmpeg and hands out its best audio stream as interleaved floats. Open
 * builds a State with demuxer, decoder and settings. Read then pulls: it empties `pending` and
 * calls Next, which feeds packets to the decoder until a frame comes out, and Convert turns that
 * frame into floats in `pending`. Progress is counted in frames delivered, not in container
 * timestamps, so Seek decodes and discards to go forward and opens the file again to go back.
 * Calls share this progress without a lock, so one reader must not be used from two threads at
 * once.
 */
#include "host/audio/ffmpeg_file.h"

#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace host::audio::detail {
namespace {

// The demuxers of sound and video containers; others (playlists, concatenation lists, images,
// devices) could open further files or are no sound.
constexpr const char* kFormats =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,aac,mp3,ogg,flac,wav,w64,aiff,caf,avi,asf,ac3,eac3,mpeg,mpegts,"
    "amr,ape,tta,wv,mpc,mpc8,dts,truehd,mlp,au,voc,flv";

// Turns a negative FFmpeg code into text. For a code it does not know, av_strerror still writes a
// generic message with the number, so its result needs no check.
std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The log level is global to the process, so this also silences any other use of the same FFmpeg
// libraries. The once flag keeps readers opened on several threads from racing to set it.
void QuietLogs()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg's free functions take the address of a pointer in order to null it. In these deleters
// that is the by-value parameter, which unique_ptr fills from its own pointer. This one also
// closes the input file.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// The libsndfile channel map code of an FFmpeg channel.
int ChannelMapCode(AVChannel channel)
{
    // A channel without a case here yields SF_CHANNEL_MAP_INVALID instead of being left out, so
    // Open's list keeps one entry per channel and later entries do not shift.
    switch (channel) {
        case AV_CHAN_FRONT_LEFT: return SF_CHANNEL_MAP_FRONT_LEFT;
        case AV_CHAN_FRONT_RIGHT: return SF_CHANNEL_MAP_FRONT_RIGHT;
        case AV_CHAN_FRONT_CENTER: return SF_CHANNEL_MAP_FRONT_CENTER;
        case AV_CHAN_LOW_FREQUENCY: return SF_CHANNEL_MAP_LFE;
        case AV_CHAN_BACK_LEFT: return SF_CHANNEL_MAP_REAR_LEFT;
        case AV_CHAN_BACK_RIGHT: return SF_CHANNEL_MAP_REAR_RIGHT;
        case AV_CHAN_FRONT_LEFT_OF_CENTER: return SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER;
        case AV_CHAN_FRONT_RIGHT_OF_CENTER: return SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER;
        case AV_CHAN_BACK_CENTER: return SF_CHANNEL_MAP_REAR_CENTER;
        case AV_CHAN_SIDE_LEFT: return SF_CHANNEL_MAP_SIDE_LEFT;
        case AV_CHAN_SIDE_RIGHT: return SF_CHANNEL_MAP_SIDE_RIGHT;
        case AV_CHAN_TOP_CENTER: return SF_CHANNEL_MAP_TOP_CENTER;
        case AV_CHAN_TOP_FRONT_LEFT: return SF_CHANNEL_MAP_TOP_FRONT_LEFT;
        case AV_CHAN_TOP_FRONT_CENTER: return SF_CHANNEL_MAP_TOP_FRONT_CENTER;
        case AV_CHAN_TOP_FRONT_RIGHT: return SF_CHANNEL_MAP_TOP_FRONT_RIGHT;
        case AV_CHAN_TOP_BACK_LEFT: return SF_CHANNEL_MAP_TOP_REAR_LEFT;
        case AV_CHAN_TOP_BACK_CENTER: return SF_CHANNEL_MAP_TOP_REAR_CENTER;
        case AV_CHAN_TOP_BACK_RIGHT: return SF_CHANNEL_MAP_TOP_REAR_RIGHT;
        default: return SF_CHANNEL_MAP_INVALID;
    }
}

}  // namespace

// Everything that belongs to one opening of the file. Seek replaces it as a whole to go backwards,
// which resets the progress and the end flags along with the decoder.
struct FfmpegReader::State {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<SwrContext, SwrFree> convert;
    int stream = -1;
    int64_t rate = 0;
    int channels = 0;
    // The length that frames() reports. It may come from the container as a whole, and then
    // `limit` stays -1 and Read does not stop at it.
    int64_t frames = 0;
    int64_t limit = -1;   // the stream's own length, when its container gives one; -1: none
    // Frames Read has given out since this opening, and so the current position. Read's cap and
    // Seek's choice of direction both rest on it.
    int64_t delivered = 0;
    std::vector<int> positions;

    // The converter's input format, to notice a change between frames.
    int convertFormat = -1;
    // A layout can own memory (a custom channel order does), hence the uninit in the destructor
    // and before it is overwritten in Convert.
    AVChannelLayout convertLayout{};
    std::vector<float> pending;  // converted frames not yet read, interleaved
    size_t pendingAt = 0;        // floats of `pending` already read
    bool flushed = false;        // the decoder was told the packets ended
    // Set once the decoder has nothing left; from then on Next returns at once with `pending`
    // empty.
    bool ended = false;

    ~State() { av_channel_layout_uninit(&convertLayout); }

    // Converts the decoded frame into `pending`; false with `error` when it cannot.
    bool Convert(std::string& error)
    {
        AVFrame& f = *frame;
        // Rate, channel count, positions and length were fixed by Open, and Read computes its
        // offsets from `channels`, so a frame that differs cannot be delivered under them.
        if (f.sample_rate != rate || f.ch_layout.nb_channels != channels) {
            error = "the sound's rate or channel count changes within the stream";
            return false;
        }
        // The converter is built on the first frame and again when the sample format or layout
        // changes. Input and output share rate and layout, so it changes just the sample type and
        // the interleaving, with no resampling or mixing.
        if (!convert || f.format != convertFormat || av_channel_layout_compare(&f.ch_layout, &convertLayout) != 0) {
            SwrContext* made = nullptr;
            int code = swr_alloc_set_opts2(&made, &f.ch_layout, AV_SAMPLE_FMT_FLT, f.sample_rate, &f.ch_layout,
                                           static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr);
            convert.reset(made);
            if (code >= 0) code = swr_init(convert.get());
            if (code < 0) {
                error = "cannot convert its samples: " + ErrorText(code);
                return false;
            }
            convertFormat = f.format;
            av_channel_layout_uninit(&convertLayout);
            av_channel_layout_copy(&convertLayout, &f.ch_layout);
        }
        // Room for one float per sample and channel: a stereo frame of 1024 samples needs 2048
        // floats.
        pending.resize(static_cast<size_t>(f.nb_samples) * static_cast<size_t>(channels));
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(pending.data())};
        // extended_data rather than data, because a planar frame has one plane per channel and
        // data has room for just 8 pointers.
        const int got = swr_convert(convert.get(), out, f.nb_samples, const_cast<const uint8_t**>(f.extended_data),
                                    f.nb_samples);
        if (got < 0) {
            error = "cannot convert its samples: " + ErrorText(got);
            return false;
        }
        // Trimmed to what was really written, since Read takes the size of `pending` as the amount
        // of sound available.
        pending.resize(static_cast<size_t>(got) * static_cast<size_t>(channels));
        pendingAt = 0;
        return true;
    }

    // Decodes the next frame into `pending`: true with `pending` empty at the end of the sound.
    bool Next(std::string& error)
    {
        pending.clear();
        pendingAt = 0;
        while (!ended) {
            // The decoder is asked for a frame before it gets another packet, because one packet
            // can yield several frames or none. AVERROR(EAGAIN) means it needs more input, and
            // that alone leads on to reading the file.
            int code = avcodec_receive_frame(codec.get(), frame.get());
            if (code == 0) {
                const bool converted = Convert(error);
                av_frame_unref(frame.get());
                if (!converted) return false;
                // An empty `pending` with a true result means the end of the sound to Read, so a
                // frame that converts to no samples must not be returned; the loop goes on to the
                // next one.
                if (!pending.empty()) return true;
                continue;
            }
            if (code == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (code != AVERROR(EAGAIN)) {
                error = ErrorText(code);
                return false;
            }
            if (flushed) {
                ended = true;
                break;
            }
            code = av_read_frame(format.get(), packet.get());
            // A file cut short ends where it was cut: the demuxer reports the partial file, or
            // hands over the last packet marked corrupt, once the end of the file is reached.
            const bool cut = format->pb != nullptr && avio_feof(format->pb);
            if (code == AVERROR_EOF || (code < 0 && cut)) {
                // A null packet puts the decoder into draining mode: it gives out the frames it
                // still holds, then AVERROR_EOF. The flag prevents reading the file again after
                // that.
                flushed = true;
                code = avcodec_send_packet(codec.get(), nullptr);
            } else if (code < 0) {
                error = ErrorText(code);
                return false;
            } else {
                // Packets of other streams can still arrive although Open marked those streams as
                // discarded. A corrupt packet is dropped just at the end of the file; one met
                // earlier goes to the decoder, whose error is then reported.
                if (packet->stream_index != stream || ((packet->flags & AV_PKT_FLAG_CORRUPT) && cut)) {
                    av_packet_unref(packet.get());
                    continue;
                }
                code = avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
            }
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_EOF) {
                error = ErrorText(code);
                return false;
            }
        }
        return true;
    }
};

FfmpegReader::FfmpegReader(std::string path, std::unique_ptr<State> state)
    : path_(std::move(path)), state_(std::move(state))
{
}
// Defined here and not in the header because unique_ptr needs the complete State to delete it.
FfmpegReader::~FfmpegReader() = default;

std::unique_ptr<FfmpegReader> FfmpegReader::Open(const std::string& path, std::string& reason)
{
    QuietLogs();
    auto state = std::make_unique<State>();
    if (!state->packet || !state->frame) {
        reason = "not enough memory";
        return nullptr;
    }
    // avformat_open_input consumes the options it knows and leaves the others in the dictionary,
    // so it is freed whether or not the open succeeds.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kFormats, 0);
    AVFormatContext* opened = nullptr;
    int code = avformat_open_input(&opened, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (code < 0) {
        reason = ErrorText(code);
        return nullptr;
    }
    // From here State owns the context, so the early returns below close the file too. `opened`
    // stays as a plain alias.
    state->format.reset(opened);
    code = avformat_find_stream_info(opened, nullptr);
    if (code < 0) {
        reason = ErrorText(code);
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    // On success the result is the stream's index, 0 or more, and `decoder` is set; the same
    // variable carries both the index and the error.
    code = av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (code < 0) {
        reason = code == AVERROR_STREAM_NOT_FOUND ? "it holds no sound"
                 : code == AVERROR_DECODER_NOT_FOUND ? "there is no decoder for its sound"
                                                     : ErrorText(code);
        return nullptr;
    }
    state->stream = code;
    AVStream* stream = opened->streams[code];
    // Tells the demuxer to skip the other streams, so that the pictures of a video file are not
    // read for nothing.
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        if (static_cast<int>(i) != code) opened->streams[i]->discard = AVDISCARD_ALL;
    }
    state->codec.reset(avcodec_alloc_context3(decoder));
    if (!state->codec) {
        reason = "not enough memory";
        return nullptr;
    }
    code = avcodec_parameters_to_context(state->codec.get(), stream->codecpar);
    if (code >= 0) {
        state->codec->thread_count = 1;
        state->codec->pkt_timebase = stream->time_base;
        code = avcodec_open2(state->codec.get(), decoder, nullptr);
    }
    if (code < 0) {
        reason = "cannot open its " + std::string(decoder->name) + " decoder: " + ErrorText(code);
        return nullptr;
    }
    // Read after avcodec_open2, since a decoder may correct the container's values while opening.
    // Convert holds every later frame to these two numbers.
    state->rate = state->codec->sample_rate;
    state->channels = state->codec->ch_layout.nb_channels;
    if (state->rate <= 0 || state->channels <= 0) {
        reason = "its sound has " + std::to_string(state->rate) + " Hz and " + std::to_string(state->channels) +
                 " channels";
        return nullptr;
    }
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        // Converts from time base units to frames: 180000 units of 1/90000 s at 48000 Hz are 2 s,
        // so 96000 frames.
        state->frames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, static_cast<int>(state->rate)});
        state->limit = state->frames;
    } else if (opened->duration != AV_NOPTS_VALUE && opened->duration > 0) {
        // This duration is in microseconds and spans all streams: 2500000 at 44100 Hz gives 110250
        // frames. The sound itself may end elsewhere, so `limit` is left unset.
        state->frames = av_rescale(opened->duration, state->rate, AV_TIME_BASE);
    }
    // Mono and stereo take the usual order; wider layouts say where each channel is.
    const AVChannelLayout& layout = state->codec->ch_layout;
    if (state->channels > 2 && layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        for (int c = 0; c < state->channels; ++c) {
            state->positions.push_back(ChannelMapCode(av_channel_layout_channel_from_index(&layout, c)));
        }
    }
    // The constructor is private, which make_unique could not reach.
    return std::unique_ptr<FfmpegReader>(new FfmpegReader(path, std::move(state)));
}

int64_t FfmpegReader::rate() const { return state_->rate; }
int FfmpegReader::channels() const { return state_->channels; }
int64_t FfmpegReader::frames() const { return state_->frames; }
const std::vector<int>& FfmpegReader::positions() const { return state_->positions; }

// Copies from `pending` and refills it when used up. With stereo frames of 1024, a request for
// 1500 takes 1024, then 476 of the next frame, leaving pendingAt at 952 floats for the following
// call. Frames copied before an error are still counted and returned.
int64_t FfmpegReader::Read(float* out, int64_t count, std::string& error)
{
    State& s = *state_;
    const size_t channels = static_cast<size_t>(s.channels);
    // The codec's padding after the end of the sound (AAC fills its last frame of 1024) is not
    // played: a stream whose container gives its length ends there.
    if (s.limit >= 0) count = std::min(count, s.limit - s.delivered);
    int64_t done = 0;
    while (done < count) {
        if (s.pendingAt == s.pending.size()) {
            if (!s.Next(error)) break;
            if (s.pending.empty()) break;
        }
        const size_t available = (s.pending.size() - s.pendingAt) / channels;
        const size_t take = std::min(available, static_cast<size_t>(count - done));
        std::memcpy(out + static_cast<size_t>(done) * channels, s.pending.data() + s.pendingAt,
                    take * channels * sizeof(float));
        s.pendingAt += take * channels;
        done += static_cast<int64_t>(take);
    }
    s.delivered += done;
    return done;
}

// Going back costs a new opening plus decoding from the start. If that opening fails, the current
// state is untouched. If it succeeds, the old State is destroyed, and with it any reference
// obtained from positions().
bool FfmpegReader::Seek(int64_t frame, std::string& error)
{
    if (frame < state_->delivered) {
        std::unique_ptr<FfmpegReader> again = Open(path_, error);
        if (!again) return false;
        state_ = std::move(again->state_);
    }
    std::vector<float> skipped(static_cast<size_t>(4096) * static_cast<size_t>(state_->channels));
    while (state_->delivered < frame) {
        error.clear();
        // Skips in blocks of at most 4096 frames to bound the scratch buffer: 10000 frames ahead
        // are read as 4096, 4096 and 1808.
        const int64_t asked = std::min<int64_t>(4096, frame - state_->delivered);
        const int64_t got = Read(skipped.data(), asked, error);
        if (!error.empty()) return false;
        if (got < asked) break;  // past the end: the next Read gives nothing
    }
    return true;
}

int64_t FfmpegReader::position() const { return state_->delivered; }

}  // namespace host::audio::detail
