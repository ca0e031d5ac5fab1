// A host over a small project with real sound files, and the suites acquired from it, for the
// tests of host_aegp.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/aegp/host.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "sdk/aegp.h"
#include "winlite/winlite.h"

namespace aegp_test {

// This counts frames, not samples. SetUp draws two values a frame for stereo.wav, so stereo_ holds
// 88200 values, while mono_ holds 11025.
inline constexpr int kStereoFrames = 44100;  // stereo.wav: 1 s at 44100 Hz
inline constexpr int kMonoFrames = 11025;    // mono22k.wav: 0.5 s at 22050 Hz

// Deterministic noise, different per seed.
inline std::vector<int16_t> Noise(size_t count, uint32_t seed)
{
    std::vector<int16_t> out(count);
    for (int16_t& sample : out) {
        // The three shifts are one xorshift32 step and depend on unsigned 32-bit wrapping. A seed
        // of zero would stay zero and give silence, so callers pass a nonzero one.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The upper half of the state becomes the sample, so values spread over the whole signed
        // 16-bit range. With seed 7 the first state is 0x1CE0E7, which gives 28.
        sample = static_cast<int16_t>(seed >> 16);
    }
    return out;
}

// Samples are interleaved, so their number must be a multiple of the channel count. The function
// returns void because ASSERT_NE needs that, and a failed open leaves only this function.
inline void WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // sf_writef_short counts frames, not values: the 88200 values of stereo.wav are passed as
    // 88200 / 2 = 44100.
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    // Closing completes the header and flushes the data, so the file is whole before anything
    // reads it.
    sf_close(file);
}

// Items, in order: Root, Sounds (folder), stereo.wav, mono22k.wav (in Sounds), missing.wav, a
// solid with a long name, the compositions Main, Silent and Nest.
//
// Main (30 fps, 10 s, current time 1 s) has the layers
//   0 "Beat"   stereo.wav, in point 1/4, duration 1/2, offset 2: sound only
//   1 ""       the solid, offset 1, stretch 2, position keyframes, a slider, a range control and
//              an effect with long names
//   2 "Cam"    a camera
//   3 "Title"  a text layer with an effect of nested parameter groups
//   4 "Muted"  mono22k.wav with its sound off
// Silent (29.97 fps, drop-frame display) holds the solid; Nest holds Main at offset 1/2.
inline const char kProjectText[] = R"({
  "format": "tactline-project", "version": 1,
  "effects": [
    { "matchName": "TEST Long Names", "name": "An effect whose name is longer than forty-seven bytes",
      "params": [ { "type": "slider", "name": "A parameter name longer than 31 bytes",
                    "units": "units text longer than thirty-one bytes", "min": -5, "max": 5 } ] },
    { "matchName": "TEST Nested", "name": "Nested Groups",
      "params": [ { "type": "slider", "name": "Gain", "units": "dB", "min": -48, "max": 12 },
                  { "type": "groupStart", "name": "Outer" },
                  { "type": "angle", "name": "Turn", "units": "degrees" },
                  { "type": "groupStart", "name": "Inner" },
                  { "type": "point", "name": "Spot", "units": "pixels" },
                  { "type": "groupEnd" },
                  { "type": "groupEnd" },
                  { "type": "checkbox", "name": "On" },
                  { "type": "popup", "name": "Mode", "choices": [ "A", "B" ] } ] }
  ],
  "items": [
    { "id": 1, "type": "folder", "name": "Sounds" },
    { "id": 2, "type": "footage", "name": "stereo.wav", "parent": 1, "file": "stereo.wav" },
    { "id": 3, "type": "footage", "name": "mono22k.wav", "parent": 1, "file": "mono22k.wav" },
    { "id": 4, "type": "footage", "name": "missing.wav", "file": "missing.wav", "duration": 3 },
    { "id": 5, "type": "footage", "name": "A solid whose name is longer than thirty-one bytes",
      "width": 100, "height": 50, "color": [1, 0, 0] },
    { "id": 6, "type": "composition", "name": "Main", "width": 1920, "height": 1080,
      "frameRate": 30, "duration": 10, "currentTime": 1,
      "layers": [
        { "name": "Beat", "source": 2, "inPoint": { "value": 1, "scale": 4 },
          "duration": { "value": 1, "scale": 2 }, "offset": 2 },
        { "source": 5, "offset": 1, "stretch": 2,
          "streams": [ { "id": 1, "keyframes": [ { "time": 0, "value": [0, 0] },
                                                 { "time": 1, "value": [100, 50] } ] } ],
          "effects": [
            { "effect": "HOST Slider Control",
              "params": [ { "index": 1, "keyframes": [ { "time": 0, "value": 0 }, { "time": 1, "value": 10 } ] } ] },
            { "effect": "HOST Range Control" },
            { "effect": "TEST Long Names" } ] },
        { "type": "camera", "name": "Cam" },
        { "type": "text", "name": "Title", "effects": [ { "effect": "TEST Nested" } ] },
        { "name": "Muted", "source": 3, "hasAudio": false }
      ] },
    { "id": 7, "type": "composition", "name": "Silent", "width": 100, "height": 100,
      "frameRate": 29.97, "duration": 5, "timeDisplay": "dropFrame",
      "layers": [ { "source": 5 } ] },
    { "id": 8, "type": "composition", "name": "Nest", "width": 100, "height": 100,
      "frameRate": 30, "duration": 4, "layers": [ { "source": 6, "offset": 0.5 } ] }
  ]
})";

// SetUp builds in order of dependence: sound files, project, host, then the suites acquired
// through the host's basic suite. TearDown undoes this in reverse. The helpers turn names and
// indexes into handles and report a failure without stopping the test, so a caller may receive
// null.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "aegp-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and folder_ can take the path only afterwards. Each test thus works in a fresh
        // folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Different seeds keep the two files from sharing samples, so a mix-up between them shows.
        // Both buffers stay in members, where a test can compare them with what the host delivers.
        stereo_ = Noise(kStereoFrames * 2, 7);
        mono_ = Noise(kMonoFrames, 11);
        WriteWav(File("stereo.wav"), 44100, 2, stereo_);
        WriteWav(File("mono22k.wav"), 22050, 1, mono_);

        std::string error;
        // The project text comes from memory and no project.json is written. The path passed here
        // places the project in folder_, beside the sound files it names.
        ASSERT_TRUE(host::ParseProject(kProjectText, folder_ / "project.json", project_, error)) << error;
        // The transcript is shared by the whole process, so lines left by an earlier test are
        // dropped before the host is built.
        winlite::ClearTranscript();
        // The virtual call works because SetUp runs after construction; from the constructor it
        // would reach only the base version. The diagnostics callback is set afterwards and
        // replaces one that an override supplied.
        host::aegp::HostOptions options = Options();
        // The callback holds a pointer to the fixture, which stays valid because TearDown destroys
        // the host first.
        options.diagnostics = [this](const std::string& line) { diagnostics_.push_back(line); };
        host_ = std::make_unique<host::aegp::Host>(project_, options);
        plugin_ = host_->AddPlugin("test.aex");
        basic_ = host_->BasicSuite();

        // Suite type, name and version must agree on each of these lines: Acquire casts an untyped
        // pointer, so the compiler can't notice a mismatch. They must follow the assignment of
        // basic_, which Acquire calls through.
        memory_ = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
        command_ = Acquire<AEGP_CommandSuite1>(kAEGPCommandSuite, kAEGPCommandSuiteVersion1);
        register_ = Acquire<AEGP_RegisterSuite2>(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion2);
        utility_ = Acquire<AEGP_UtilitySuite5>(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5);
        item_ = Acquire<AEGP_ItemSuite4>(kAEGPItemSuite, kAEGPItemSuiteVersion4);
        comp_ = Acquire<AEGP_CompSuite7>(kAEGPCompSuite, kAEGPCompSuiteVersion7);
        layer_ = Acquire<AEGP_LayerSuite8>(kAEGPLayerSuite, kAEGPLayerSuiteVersion8);
        footage_ = Acquire<AEGP_FootageSuite5>(kAEGPFootageSuite, kAEGPFootageSuiteVersion5);
        sound_ = Acquire<AEGP_SoundDataSuite1>(kAEGPSoundDataSuite, kAEGPSoundDataSuiteVersion1);
        stream_ = Acquire<AEGP_StreamSuite4>(kAEGPStreamSuite, kAEGPStreamSuiteVersion4);
        effect_ = Acquire<AEGP_EffectSuite1>(kAEGPEffectSuite, kAEGPEffectSuiteVersion1);
        keyframe_ = Acquire<AEGP_KeyframeSuite2>(kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion2);
        time_ = Acquire<PF_AdvTimeSuite1>(kPFAdvTimeSuite, kPFAdvTimeSuiteVersion1);
        dynamicStream_ = Acquire<AEGP_DynamicStreamSuite1>(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion1);
    }

    void TearDown() override
    {
        // Releases go through the host's basic suite and so must precede the reset. If SetUp
        // stopped before the host existed, acquired_ is empty and basic_ is not touched.
        for (const auto& [name, version] : acquired_) basic_->ReleaseSuite(name, version);
        host_.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(folder_, ignored);
    }

    // A derived fixture overrides this to run its tests on a host with other settings; the default
    // is a value-initialized HostOptions.
    virtual host::aegp::HostOptions Options() { return {}; }

    // Each call adds one entry to acquired_, even for a repeated pair, so TearDown releases as
    // often as this acquired. A test that releases these itself must also clear the list.
    template <class Suite>
    const Suite* Acquire(const char* name, A_long version)
    {
        const void* suite = nullptr;
        EXPECT_EQ(basic_->AcquireSuite(name, version, &suite), kSPNoError) << name;
        acquired_.emplace_back(name, version);
        return static_cast<const Suite*>(suite);
    }

    std::string File(const std::string& name) const { return (folder_ / name).string(); }

    // A null handle starts the walk at the first item, and a null result ends it. When several
    // items share a name, the first in project order is returned.
    AEGP_ItemH Item(const std::string& name)
    {
        AEGP_ItemH item = nullptr;
        A_Err err = item_->AEGP_GetNextItem(nullptr, &item);
        while (err == A_Err_NONE && item) {
            A_char buffer[AEGP_MAX_ITEM_NAME_SIZE];
            err = item_->AEGP_GetItemName(item, buffer);
            // The item name arrives cut to the buffer, less its terminator, so the wanted name is
            // cut alike. A test can therefore pass the solid's full name and still find it.
            if (err == A_Err_NONE && name.substr(0, AEGP_MAX_ITEM_NAME_SIZE - 1) == buffer) return item;
            // The current handle is passed in by value and overwritten with its successor. An
            // error from either call ends the loop and falls through to the failure below.
            if (err == A_Err_NONE) err = item_->AEGP_GetNextItem(item, &item);
        }
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }

    AEGP_CompH Comp(const std::string& name)
    {
        AEGP_CompH comp = nullptr;
        EXPECT_EQ(comp_->AEGP_GetCompFromItem(Item(name), &comp), A_Err_NONE);
        return comp;
    }

    // Layer indexes start at zero, in the order of the project text: Layer("Main", 0) is "Beat"
    // and Layer("Main", 4) is "Muted".
    AEGP_LayerH Layer(const std::string& comp, A_long index)
    {
        AEGP_LayerH layer = nullptr;
        EXPECT_EQ(layer_->AEGP_GetCompLayerByIndex(Comp(comp), index, &layer), A_Err_NONE);
        return layer;
    }

    // The layer index always refers to Main. Each call yields a new stream reference that the
    // caller must dispose of, or it stays outstanding in the host.
    AEGP_StreamRefH LayerStream(A_long layer, AEGP_LayerStream which)
    {
        AEGP_StreamRefH stream = nullptr;
        EXPECT_EQ(stream_->AEGP_GetNewLayerStream(plugin_, Layer("Main", layer), which, &stream), A_Err_NONE);
        return stream;
    }

    // The leak report without the suites, which the fixture holds for the whole test.
    std::vector<std::string> ObjectLeaks() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : host_->LeakLines()) {
            // rfind with position 0 can match only at the start, so this is a prefix test. Lines
            // that merely contain the words further on are kept.
            if (line.rfind("leak suite ", 0) != 0) lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path folder_;
    // stereo_ is interleaved: the left and right values of frame n are at 2n and 2n + 1.
    std::vector<int16_t> stereo_, mono_;
    host::Project project_;
    std::vector<std::string> diagnostics_;
    // Declared after project_ and diagnostics_, the host is destroyed before them even when
    // TearDown did not reset it.
    std::unique_ptr<host::aegp::Host> host_;
    AEGP_PluginID plugin_ = 0;
    SPBasicSuite* basic_ = nullptr;
    // Only the name pointers are stored, so a string given to Acquire must live until TearDown.
    std::vector<std::pair<const char*, A_long>> acquired_;

    const AEGP_MemorySuite1* memory_ = nullptr;
    const AEGP_CommandSuite1* command_ = nullptr;
    const AEGP_RegisterSuite2* register_ = nullptr;
    const AEGP_UtilitySuite5* utility_ = nullptr;
    const AEGP_ItemSuite4* item_ = nullptr;
    const AEGP_CompSuite7* comp_ = nullptr;
    const AEGP_LayerSuite8* layer_ = nullptr;
    const AEGP_FootageSuite5* footage_ = nullptr;
    const AEGP_SoundDataSuite1* sound_ = nullptr;
    const AEGP_StreamSuite4* stream_ = nullptr;
    const AEGP_EffectSuite1* effect_ = nullptr;
    const AEGP_KeyframeSuite2* keyframe_ = nullptr;
    const PF_AdvTimeSuite1* time_ = nullptr;
    const AEGP_DynamicStreamSuite1* dynamicStream_ = nullptr;
};

}  // namespace aegp_test
