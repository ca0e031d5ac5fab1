// libraries_check: the libraries of the Windows host, cross-built from Debian's source packages
// (scripts/windows-deps.sh), at work on 32-bit Windows (run under Wine by the windows preset).
//
//   libraries_check FOLDER
//
// In FOLDER it writes a second of a 441 Hz tone at 48000 Hz as 16-bit FLAC, as Ogg Vorbis and as
// Ogg Opus through libsndfile and reads each back (FLAC exactly, the lossy ones by their length),
// resamples the tone to 44100 Hz with libsoxr, and writes and reads back a picture with libpng
// (over zlib). Prints one line per check ("ok: ..." or "FAIL: ...") and exits with 1 when any
// failed.
#include <png.h>
#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

std::vector<short> Tone()
{
    std::vector<short> samples(kRate);
    for (int i = 0; i < kRate; ++i) {
        samples[i] = static_cast<short>(std::lround(12000.0 * std::sin(2.0 * kPi * 441.0 * i / kRate)));
    }
    return samples;
}

// Writes the tone in `format` and reads it back; the frames read, or -1 when a step failed.
sf_count_t RoundTrip(const std::string& path, int format, const std::vector<short>& tone,
                     std::vector<short>& back)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) {
        std::printf("  %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return -1;
    }
    sf_write_short(out, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(out);
    SF_INFO readInfo{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &readInfo);
    if (!in) {
        std::printf("  %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return -1;
    }
    back.assign(static_cast<size_t>(readInfo.frames), 0);
    const sf_count_t n = sf_read_short(in, back.data(), readInfo.frames);
    sf_close(in);
    return n;
}

void CheckSound(const std::string& folder)
{
    const std::vector<short> tone = Tone();
    std::vector<short> back;
    const sf_count_t flac =
        RoundTrip(folder + "/tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone, back);
    Check(flac == kRate && back == tone, "libsndfile writes and reads 16-bit FLAC exactly");
    const sf_count_t vorbis =
        RoundTrip(folder + "/tone-vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone, back);
    Check(vorbis == kRate, "libsndfile writes and reads Ogg Vorbis (" + std::to_string(vorbis) +
                               " frames)");
    const sf_count_t opus =
        RoundTrip(folder + "/tone-opus.ogg", SF_FORMAT_OGG | SF_FORMAT_OPUS, tone, back);
    Check(opus == kRate, "libsndfile writes and reads Ogg Opus (" + std::to_string(opus) +
                             " frames)");

    // 48000 Hz to 44100 Hz: a second of sound stays a second, and the tone keeps its level.
    std::vector<float> input(tone.begin(), tone.end());
    std::vector<float> output(44100 + 64);
    size_t done = 0;
    soxr_error_t error = soxr_oneshot(kRate, 44100, 1, input.data(), input.size(), nullptr,
                                      output.data(), output.size(), &done, nullptr, nullptr,
                                      nullptr);
    float peak = 0;
    for (size_t i = 1000; i < done && i < 43000; ++i) {
        peak = std::fmax(peak, std::fabs(output[i]));
    }
    Check(!error && done == 44100 && std::fabs(peak - 12000.0F) < 120.0F,
          "libsoxr resamples 48000 Hz to 44100 Hz (" + std::to_string(done) + " frames, peak " +
              std::to_string(peak) + ")");
}

void CheckPicture(const std::string& folder)
{
    const std::string path = folder + "/picture.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 32;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<png_byte>(i * 7 + i / 256);
    }
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    std::vector<png_byte> back;
    bool readBack = png_image_begin_read_from_file(&read, path.c_str()) != 0;
    if (readBack) {
        read.format = PNG_FORMAT_RGBA;
        back.resize(PNG_IMAGE_SIZE(read));
        readBack = png_image_finish_read(&read, nullptr, back.data(), 0, nullptr) != 0;
    }
    Check(written && readBack && read.width == 64 && read.height == 32 && back == pixels,
          "libpng writes and reads a 64 x 32 RGBA picture exactly");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: libraries_check FOLDER\n");
        return 2;
    }
    std::printf("  %s\n", sf_version_string());
    CheckSound(argv[1]);
    CheckPicture(argv[1]);
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
