// beats OUT.(wav|flac|ogg|aiff) [--rate R] [--channels C] [--seconds S] [--bpm B]
//
// Writes a synthetic beat: a kick (a low sine falling in pitch and decaying) on every beat and a hat
// (a short burst of high-passed noise) on every off-beat, in every channel; with two or more
// channels a steady 660 Hz tone plays in the second channel only, so that left and right differ.
// The noise comes from a fixed seed: the same arguments always give the same file. WAV, FLAC and
// AIFF hold 16-bit PCM, Ogg holds Vorbis. The file is written beside its final name and renamed
// into place, so a failed run never leaves half a file.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

struct Options {
    std::string out;
    int format = 0;
    int rate = 44100;
    int channels = 2;
    double seconds = 4.0;
    double bpm = 120.0;
};

constexpr const char* kUsage =
    "usage: beats OUT.(wav|flac|ogg|aiff) [--rate R] [--channels C] [--seconds S] [--bpm B]\n"
    "  --rate R      frames per second, 1000..384000 (default 44100)\n"
    "  --channels C  1..8 (default 2)\n"
    "  --seconds S   length, above 0 and at most 3600 (default 4)\n"
    "  --bpm B       beats per minute, 20..400 (default 120)\n";

struct UsageError {
    std::string message;
};

int FormatFor(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (ext == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (ext == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    if (ext == ".aiff" || ext == ".aif") return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    throw UsageError{"'" + path + "': unknown extension '" + ext +
                     "'; expected .wav, .flac, .ogg or .aiff"};
}

int ParseInt(std::string_view option, std::string_view text, int lo, int hi)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        throw UsageError{std::string(option) + ": expected a whole number in " + std::to_string(lo) +
                         ".." + std::to_string(hi) + ", got '" + std::string(text) + "'"};
    }
    return value;
}

double ParseNumber(std::string_view option, std::string_view text, double lo, double hi,
                   bool lowOpen)
{
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    const bool inRange = lowOpen ? value > lo : value >= lo;
    if (copy.empty() || *end != '\0' || !std::isfinite(value) || !inRange || value > hi) {
        throw UsageError{std::string(option) + ": expected a number " + (lowOpen ? "above " : "from ") +
                         std::to_string(lo) + " to " + std::to_string(hi) + ", got '" + copy + "'"};
    }
    return value;
}

Options ParseArguments(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg.starts_with("--")) {
            if (i + 1 >= argc) {
                throw UsageError{std::string(arg) + ": missing value"};
            }
            const std::string_view value = argv[++i];
            if (arg == "--rate") {
                options.rate = ParseInt(arg, value, 1000, 384000);
            } else if (arg == "--channels") {
                options.channels = ParseInt(arg, value, 1, 8);
            } else if (arg == "--seconds") {
                options.seconds = ParseNumber(arg, value, 0.0, 3600.0, true);
            } else if (arg == "--bpm") {
                options.bpm = ParseNumber(arg, value, 20.0, 400.0, false);
            } else {
                throw UsageError{"unknown option '" + std::string(arg) + "'"};
            }
        } else if (options.out.empty()) {
            options.out = arg;
        } else {
            throw UsageError{"more than one output file: '" + options.out + "' and '" +
                             std::string(arg) + "'"};
        }
    }
    if (options.out.empty()) {
        throw UsageError{"no output file"};
    }
    options.format = FormatFor(options.out);
    return options;
}

// The beat, frame by frame, interleaved, in [-1, 1].
std::vector<float> Synthesize(const Options& o)
{
    const int64_t frames = std::llround(o.seconds * o.rate);
    const double beat = 60.0 / o.bpm;
    const size_t channels = static_cast<size_t>(o.channels);
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    uint32_t seed = 0x2545F491u;
    double previousNoise = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / o.rate;
        const double sinceBeat = t - std::floor(t / beat) * beat;

        // Kick: 45 Hz plus a 110 Hz sweep that falls away in 30 ms, decaying over 120 ms.
        const double sweep = 0.03 * (1.0 - std::exp(-sinceBeat / 0.03));
        const double kick = 0.6 * std::exp(-sinceBeat / 0.12) *
                            std::sin(2.0 * M_PI * (45.0 * sinceBeat + 110.0 * sweep));

        // Hat: white noise, differenced to push it up the spectrum, decaying over 15 ms.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const double noise = static_cast<double>(seed) / 2147483648.0 - 1.0;
        const double bright = (noise - previousNoise) / 2.0;
        previousNoise = noise;
        const double sinceOffBeat = sinceBeat - beat / 2.0;
        const double hat = sinceOffBeat >= 0.0 ? 0.25 * std::exp(-sinceOffBeat / 0.015) * bright : 0.0;

        const double tone = 0.12 * std::sin(2.0 * M_PI * 660.0 * t);
        for (size_t c = 0; c < channels; ++c) {
            const double x = kick + hat + (c == 1 ? tone : 0.0);
            out[static_cast<size_t>(i) * channels + c] = static_cast<float>(std::clamp(x, -1.0, 1.0));
        }
    }
    return out;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Writes the samples to `path` in the chosen format; an error message, or nothing on success.
std::optional<std::string> WriteFile(const std::string& path, const Options& o,
                                     const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = o.rate;
    info.channels = o.channels;
    info.format = o.format;
    if (!sf_format_check(&info)) {
        return "libsndfile cannot write this format at " + std::to_string(o.rate) + " Hz with " +
               std::to_string(o.channels) + " channels";
    }
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        return std::string("cannot create: ") + sf_strerror(nullptr);
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / o.channels;
    sf_count_t written;
    if ((o.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
        double quality = 0.8;
        sf_command(file.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
        written = sf_writef_float(file.get(), samples.data(), frames);
    } else {
        // Converted here rather than by libsndfile, so the file's samples do not depend on its
        // version: s = round(x * 32767).
        std::vector<short> pcm(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            pcm[i] = static_cast<short>(std::lround(samples[i] * 32767.0));
        }
        written = sf_writef_short(file.get(), pcm.data(), frames);
    }
    if (written != frames) {
        return "wrote " + std::to_string(static_cast<long long>(written)) + " of " +
               std::to_string(static_cast<long long>(frames)) + " frames: " + sf_strerror(file.get());
    }
    sf_write_sync(file.get());
    if (sf_close(file.release()) != 0) {
        return "cannot finish the file";
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "beats: %s\n%s", error.message.c_str(), kUsage);
        return 2;
    }

    const std::vector<float> samples = Synthesize(options);
    const std::string temporary = options.out + ".tmp" + std::to_string(getpid());
    if (std::optional<std::string> error = WriteFile(temporary, options, samples)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "beats: '%s': %s\n", options.out.c_str(), error->c_str());
        return 1;
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, options.out, renameError);
    if (renameError) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "beats: '%s': cannot move the new file into place: %s\n",
                     options.out.c_str(), renameError.message().c_str());
        return 1;
    }

    // Read the file back, so the summary says what a reader of it will find.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> check(sf_open(options.out.c_str(), SFM_READ, &info));
    if (!check) {
        std::fprintf(stderr, "beats: '%s': written but unreadable: %s\n", options.out.c_str(),
                     sf_strerror(nullptr));
        return 1;
    }
    std::printf("beats: wrote %s (%d Hz, %d channel%s, %lld frames)\n", options.out.c_str(),
                info.samplerate, info.channels, info.channels == 1 ? "" : "s",
                static_cast<long long>(info.frames));
    return 0;
}
