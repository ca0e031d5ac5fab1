/*
 * Checks that project files are read, refused and saved as they should be. ParseProject and
 * LoadProject turn JSON text into a Project or into an error with its place; ProjectToText and
 * SaveProject go the other way, and many tests go round the circle and compare. Small builders
 * assemble JSON so that each broken case differs from a good project in one spot. The AtomicSave
 * tests work on real files, links and permissions in a temporary folder, to show that a save
 * either replaces its target whole or leaves it alone.
 */
#include "host/project/atomic_file.h"
#include "host/project/json_values.h"
#include "host/project/layer_edit.h"
#include "host/project/project_file.h"
#include "host/project/regular_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/unit/project/temp_folder.h"

namespace host {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

const std::filesystem::path kExamples = std::filesystem::path(TACTLINE_SOURCE_DIR) / "examples" / "projects";

// Sorted because a directory iterator gives no fixed order, and the tests should visit the files
// in the same order on each run.
std::vector<std::filesystem::path> ExampleFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed load
// the failure is recorded and the caller goes on with whatever project it got.
Project LoadOrFail(const std::filesystem::path& path)
{
    Project project;
    std::string error;
    EXPECT_TRUE(LoadProject(path, project, error)) << error;
    return project;
}

TEST(ProjectFile, ExamplesSurviveSaveAndLoad)
{
    std::vector<std::filesystem::path> files = ExampleFiles();
    // Without a least count, an empty examples folder would let the loop below pass without
    // checking a thing.
    ASSERT_GE(files.size(), 8u);
    TempFolder folder;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Project original = LoadOrFail(file);
        // The copy lies in another folder than the example, so sound paths have to be rewritten on
        // saving for the reloaded project to equal the original.
        std::filesystem::path saved = folder / file.filename().string();
        std::string error;
        ASSERT_TRUE(SaveProject(original, saved, error)) << error;
        Project reloaded = LoadOrFail(saved);
        EXPECT_TRUE(reloaded == original);
        // A second save writes the same text: nothing drifts from one save to the next.
        EXPECT_EQ(ProjectToText(reloaded, saved), ReadText(saved));
    }
}

TEST(ProjectFile, ExamplesReadAsDocumented)
{
    Project sound = LoadOrFail(kExamples / "sound-layer.json");
    const Footage* beat = sound.FindItem(1)->AsFootage();
    EXPECT_EQ(beat->soundFile, (kExamples / "sounds" / "beat.wav").lexically_normal());
    const Composition* comp = sound.FindItem(2)->AsComposition();
    // Time is compared as a pair of value and scale, so this also fixes how 2.5 s is stored: 25 at
    // scale 10.
    EXPECT_EQ(comp->currentTime, (Time{25, 10}));
    ASSERT_EQ(comp->layers.size(), 2u);
    EXPECT_EQ(comp->layers[0].inPoint, (Time{1, 1}));
    EXPECT_EQ(comp->layers[0].offset, (Time{2, 1}));
    EXPECT_TRUE(comp->layers[0].hasAudio);
    EXPECT_EQ(comp->layers[1].duration, (Time{12, 1}));  // the source's duration
    EXPECT_FALSE(comp->layers[1].hasAudio);
    // A layer without sound has no audio levels stream, and looking for it gives null and not an
    // empty stream.
    EXPECT_EQ(comp->layers[1].FindStream(kStreamAudioLevels), nullptr);

    Project times = LoadOrFail(kExamples / "times.json");
    // Rates are held as exact ratios: 29.97 frames a second is 30000/1001, and the 12.5 further
    // down is 25/2.
    EXPECT_EQ(times.FindItem(1)->AsComposition()->frameRate, (FrameRate{30000, 1001}));
    EXPECT_EQ(times.FindItem(1)->AsComposition()->timeDisplay, TimeDisplay::DropFrameTimecode);
    EXPECT_EQ(times.FindItem(2)->AsComposition()->duration, (Time{6006, 100}));
    EXPECT_EQ(times.FindItem(3)->AsComposition()->frameRate, (FrameRate{25, 2}));

    Project streams = LoadOrFail(kExamples / "streams.json");
    const Layer& dot = streams.FindItem(3)->AsComposition()->layers[0];
    const Stream* position = dot.FindStream(kStreamPosition);
    ASSERT_EQ(position->keyframes.size(), 3u);
    // The time stays 3003/1500 although 1001/500 is the same instant; times are not brought to
    // lowest terms on loading.
    EXPECT_EQ(position->keyframes[2].time, (Time{3003, 1500}));
    EXPECT_EQ(position->keyframes[2].value, (StreamValue{1820, 200.5, 0, 0}));
    EXPECT_EQ(dot.FindStream(kStreamScale)->value, (StreamValue{50, 50, 0, 0}));
    EXPECT_EQ(dot.FindStream(kStreamAnchorPoint)->value, (StreamValue{100, 100, 0, 0}));  // solid's centre

    Project custom = LoadOrFail(kExamples / "custom-effect.json");
    const EffectDefinition* wobble = custom.effects.FindByMatchName("EXAMPLE Wobble");
    ASSERT_NE(wobble, nullptr);
    EXPECT_FALSE(wobble->builtIn);
    ASSERT_EQ(wobble->params.size(), 11u);  // the layer input, then the ten listed
    EXPECT_EQ(wobble->params[0].type, ParamType::Layer);
    EXPECT_EQ(wobble->params[5].type, ParamType::GroupEnd);
    EXPECT_EQ(wobble->params[5].name, "Direction");
    const Effect& effect = custom.FindItem(2)->AsComposition()->layers[0].effects[0];
    // An effect on a layer is tied to its definition by this key, so the two have to agree after
    // loading.
    EXPECT_EQ(effect.key, wobble->key);
    EXPECT_EQ(effect.name, "Wobble");
    EXPECT_EQ(effect.params[4].value, (StreamValue{320, 180, 0, 0}));  // the definition's default
    EXPECT_EQ(effect.params[7].keyframes.size(), 2u);
}

TEST(ProjectFile, SoundPathsAreRelativeToTheProjectFile)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    // The path takes a detour through "..", which loading has to remove. The sound file does not
    // exist; since the footage gives its own duration, the project loads all the same.
    const std::string text = R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "footage", "name": "s", "file": "sounds/../sounds/s.wav", "duration": 1}]})";
    WriteText(folder / "a/p.json", text);
    Project project = LoadOrFail(folder / "a/p.json");
    std::filesystem::path expected = (folder.path() / "a/sounds/s.wav").lexically_normal();
    EXPECT_EQ(project.FindItem(1)->AsFootage()->soundFile, expected);

    // Saved in the same folder, the sound lies below the project and is written relative to it.
    // From folder b it lies outside, and the absolute path is written in place of one that climbs
    // through "..".
    EXPECT_NE(ProjectToText(project, folder / "a/q.json").find(R"("file": "sounds/s.wav")"), std::string::npos);
    EXPECT_NE(ProjectToText(project, folder / "b/q.json").find("\"file\": \"" + expected.string() + "\""),
              std::string::npos);
    std::string error;
    ASSERT_TRUE(SaveProject(project, folder / "b/q.json", error)) << error;
    // The two files spell the path differently, but the loaded project holds it as an absolute
    // path, so the projects compare equal.
    EXPECT_EQ(LoadOrFail(folder / "b/q.json"), project);
}

// A WAV file of `frames` silent 16-bit mono frames at `rate`.
void WriteSilentWav(const std::filesystem::path& path, uint32_t rate, uint32_t frames)
{
    std::string bytes;
    // Writes the low byte first, the order RIFF numbers use. For example, put(16, 4) gives the
    // bytes 16, 0, 0, 0.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own first eight bytes: the header is 44 bytes long, so 36 of
    // them count, plus two bytes for each frame.
    put(36 + frames * 2, 4);
    bytes += "WAVEfmt ";
    // The length of the format chunk that follows: four fields of two bytes and two of four make
    // 16.
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // one channel
    put(rate, 4);
    // Bytes a second, then bytes a frame, then bits a sample; with one channel of 16 bits a frame
    // takes two bytes.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(frames * 2, 4);
    bytes.append(frames * 2, '\0');
    WriteText(path, bytes);
}

TEST(ProjectFile, FootageWithoutADurationLastsAsLongAsItsSound)
{
    TempFolder folder;
    // 22050 frames at 44100 a second last half a second. The second file has a valid header and no
    // frames, so it has a format but no length.
    WriteSilentWav(folder / "half.wav", 44100, 22050);
    WriteSilentWav(folder / "empty.wav", 44100, 0);
    const std::string text = R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "footage", "name": "half", "file": "half.wav"},
        {"id": 2, "type": "footage", "name": "given", "file": "half.wav", "duration": 3},
        {"id": 3, "type": "footage", "name": "empty", "file": "empty.wav"},
        {"id": 4, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": 30, "duration": 10,
         "layers": [{"source": 1}, {"source": 1, "duration": 2}, {"source": 2}, {"source": 3}]}]})";
    WriteText(folder / "p.json", text);
    Project project = LoadOrFail(folder / "p.json");
    // The length is kept as frames over sample rate and not reduced to 1/2, so it stays an exact
    // count of samples.
    EXPECT_EQ(project.FindItem(1)->AsFootage()->soundLength, (Time{22050, 44100}));
    EXPECT_FALSE(project.FindItem(2)->AsFootage()->soundLength);  // the project's duration decides
    // A sound of zero frames gives no length rather than a length of zero, and whoever asks falls
    // back on something else, as the last layer below does.
    EXPECT_FALSE(project.FindItem(3)->AsFootage()->soundLength);
    EXPECT_EQ(ItemDuration(*project.FindItem(1)), (Time{22050, 44100}));

    // Layers without a duration end where their sound ends; an empty sound gives the composition's.
    const std::vector<Layer>& layers = project.FindItem(4)->AsComposition()->layers;
    // In the order of the layers: the measured sound, the layer's own duration, the footage's
    // given duration, and the composition's 10 s for the empty sound.
    const Time expected[] = {{22050, 44100}, {2, 1}, {3, 1}, {10, 1}};
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(Compare(layers[i].duration, expected[i]), 0) << i;
    }

    // Saving writes what was measured, length and format, and reading the saved file gives it again.
    const std::string saved = ProjectToText(project, folder / "q.json");
    // The expected text includes the line breaks and the indentation, so a change in how the
    // writer lays out JSON shows up here.
    EXPECT_NE(saved.find(R"("file": "half.wav",
      "sound": {
        "length": [22050, 44100],
        "rate": 44100,
        "channels": 1
      }
    },)"), std::string::npos) << saved;
    // The length is left out, not written as 0: a sound length of 0 is refused on loading, so such
    // a file could not be opened again.
    EXPECT_NE(saved.find(R"("file": "empty.wav",
      "sound": {
        "rate": 44100,
        "channels": 1
      }
    },)"), std::string::npos) << saved;
    std::string error;
    ASSERT_TRUE(SaveProject(project, folder / "q.json", error)) << error;
    EXPECT_EQ(LoadOrFail(folder / "q.json"), project);
}

// A saved project opens with its sound files moved away: every footage keeps its measured length
// and format, every layer its times, and saving it again writes the same text.
TEST(ProjectFile, SavedProjectOpensWithItsSoundsMovedAway)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "a");
    // 11025 frames at 22050 a second, half a second again, but with another rate than the usual
    // 44100 so that a format filled in by default would be noticed.
    WriteSilentWav(folder / "a/half.wav", 22050, 11025);
    WriteText(folder / "a/p.json", R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "footage", "name": "half", "file": "half.wav"},
        {"id": 2, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": 30, "duration": 10,
         "layers": [{"source": 1}]}]})");
    const Project original = LoadOrFail(folder / "a/p.json");
    std::string error;
    ASSERT_TRUE(SaveProject(original, folder / "a/saved.json", error)) << error;
    const std::string text = ReadText(folder / "a/saved.json");
    std::filesystem::create_directories(folder / "b");
    // Only the project text is copied to folder b. Measuring the sound there is impossible, so the
    // length and format must come from the saved "sound" object.
    WriteText(folder / "b/saved.json", text);

    const Project moved = LoadOrFail(folder / "b/saved.json");
    const Footage& footage = *moved.FindItem(1)->AsFootage();
    // The relative path is resolved against the folder the project now lies in, whether or not the
    // file is there.
    EXPECT_EQ(footage.soundFile, folder.path() / "b/half.wav");
    EXPECT_EQ(footage.soundLength, (Time{11025, 22050}));
    EXPECT_EQ(footage.soundFormat, (Footage::SoundFormat{22050, 1}));
    // Compared as an instant, because the layer's half second may be stored at another scale than
    // 1/2.
    EXPECT_EQ(Compare(moved.FindItem(2)->AsComposition()->layers[0].duration, Time{1, 2}), 0);
    EXPECT_EQ(ProjectToText(moved, folder / "b/saved.json"), text);
}

// A measured sound is checked like everything else.
TEST(ProjectFile, MeasuredSoundIsChecked)
{
    // Each fragment completes a single footage item, so the pointers all begin with /items/0. The
    // cases cover a sound object without a file, one that competes with a given duration, a
    // missing field, a length of zero and an unknown field.
    const struct {
        const char* footage;
        const char* error;
    } kCases[] = {
        {R"("width": 2, "height": 2, "sound": {"rate": 44100, "channels": 1})",
         "/items/0/sound: footage without a sound 'file' has no measured 'sound'"},
        {R"("file": "s.wav", "duration": 2, "sound": {"length": 1, "rate": 44100, "channels": 1})",
         "/items/0/sound/length: footage with its own 'duration' has no measured sound 'length'"},
        {R"("file": "s.wav", "sound": {"length": 1, "channels": 1})", "/items/0/sound: missing field 'rate'"},
        {R"("file": "s.wav", "sound": {"length": 0, "rate": 44100, "channels": 1})",
         "/items/0/sound/length: sound length must be positive, found 0 s"},
        {R"("file": "s.wav", "sound": {"rate": 44100, "channels": 1, "bits": 16})",
         "/items/0/sound/bits: unknown field 'bits'"},
    };
    for (const auto& c : kCases) {
        Project project;
        std::string error;
        EXPECT_FALSE(ParseProject(std::string(R"({"format": "tactline-project", "version": 1, "items": [
            {"id": 1, "type": "footage", "name": "f", )") + c.footage + "}]}",
                                  "/d/p.json", project, error));
        // Cuts off the file, line and column in front: the first colon followed by a space ends
        // that prefix, since the colons inside it have no space after them.
        EXPECT_EQ(error.substr(error.find(": ") + 2), c.error);
    }
}

// A problem is reported at the line and column where the value at fault begins, then at its JSON
// pointer, however the path to it is spelt: escaped keys, nested arrays, strings holding brackets.
TEST(ProjectFile, ProblemsNameTheirLineAndColumn)
{
    // Columns count from 1 and point at the value, not at its key: in the first case the 2 is the
    // thirteenth character of its line. A slash inside a key is written ~1 in a JSON pointer,
    // hence a~1b. In the last case the path ends in 1/0/1: the second keyframe, its time, and the
    // scale within that time.
    const struct {
        const char* text;
        const char* error;
    } kCases[] = {
        {"{\"format\": \"tactline-project\",\n \"version\": 2}",
         "p.json:2:13: /version: unsupported version 2 (this host reads version 1)"},
        {"{\"format\": \"tactline-project\", \"version\": 1, \"items\": [\n"
         "  {\"id\": 1, \"type\": \"folder\", \"name\": \"a]}\\\"\"},\n"
         "  {\"id\": 2, \"type\": \"folder\", \"name\": \"b\", \"a/b\": 1}]}",
         "p.json:3:51: /items/1/a~1b: unknown field 'a/b'"},
        {"{\"format\": \"tactline-project\", \"version\": 1, \"items\": [{\"id\": 1, \"type\": \"composition\",\n"
         "  \"name\": \"C\", \"width\": 10, \"height\": 10, \"frameRate\": 30, \"duration\": 2,\n"
         "  \"layers\": [{\"type\": \"light\",\n"
         "  \"streams\": [{\"id\": 3, \"keyframes\": [[0, 1],\n      [[1, 0], 2]]}]}]}]}",
         "p.json:5:12: /items/0/layers/0/streams/0/keyframes/1/0/1: time scale 0 is out of range (1 to 4294967295)"},
    };
    for (const auto& c : kCases) {
        Project project;
        std::string error;
        EXPECT_FALSE(ParseProject(c.text, "p.json", project, error));
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// ---- Large projects ------------------------------------------------------------------------------

// `seconds` of keyframes at 30 frames a second on three streams of one layer, each at the time a
// plug-in writes it (frames at 44100 units a second, which no decimal holds exactly).
Project KeyframesOnThreeStreams(int32_t seconds)
{
    Project project;
    std::string error;
    EXPECT_TRUE(ParseProject(R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "footage", "name": "song", "width": 640, "height": 360, "duration": 3600},
        {"id": 2, "type": "composition", "name": "Comp", "width": 640, "height": 360, "frameRate": 30,
         "duration": 3600, "layers": [{"source": 1}]}]})",
                             "/data/hour.json", project, error))
        << error;
    Layer& layer = project.FindItem(2)->AsComposition()->layers[0];
    // Position, rotation and opacity: one stream with two numbers a key and two streams with one.
    for (int id : {1, 3, 4}) {
        Stream& stream = *layer.FindStream(id);
        for (int32_t frame = 0; frame < 30 * seconds; ++frame) {
            // Runs from 0 to 976 / 9.77, about 99.9, and starts over, so the values stay within
            // the 0 to 100 that opacity accepts while having many digits to write.
            const double shaped = static_cast<double>(frame % 977) / 9.77;
            const StreamValue value = id == 1 ? StreamValue{shaped, 100 - shaped} : StreamValue{shaped};
            // A frame is 44100 / 30 = 1470 units, and the extra 7 keeps each key off the frame
            // boundary. For an hour the last value is 107999 * 1470 + 7 = 158758537, well within
            // 32 bits.
            stream.keyframes.push_back(Keyframe{Time{frame * 1470 + 7, 44100}, value});
        }
    }
    return project;
}

TEST(ProjectFile, AnHourOfKeyframesOnThreeStreamsSavesAndReopens)
{
    // An hour is 3600 * 30 = 108000 keys on each stream, 324000 in all.
    const Project project = KeyframesOnThreeStreams(3600);
    TempFolder folder;
    const std::filesystem::path path = folder / "hour.json";
    std::string error;
    // The usual bound on the text, and 1 GiB for the memory that reading it may take. The same
    // limits go to the save and to the load, so both judge alike.
    const ProjectLimits limits{kMaxProjectBytes, uint64_t{1} << 30};
    ASSERT_TRUE(SaveProject(project, path, error, limits)) << error;
    const std::string text = ReadText(path);
    // Half of the size limit is 33554432 bytes, which leaves about 103 bytes for each of the
    // 324000 keys, indentation included.
    EXPECT_LT(text.size(), kMaxProjectBytes / 2);
    // A keyframe takes one line, as a pair of time and value. This is the first key of the
    // position: frame 0 gives time 7/44100, and the shaped value 0 gives 0 and 100 - 0.
    EXPECT_NE(text.find("\n                [[7, 44100], [0, 100]],\n"), std::string::npos)
        << text.substr(0, 2000);
    Project reloaded;
    ASSERT_TRUE(LoadProject(path, reloaded, error, limits)) << error;
    EXPECT_TRUE(reloaded == project);
}

// A save whose text could not be read again under the limits is refused before the old file is
// touched, naming the bound it breaks.
TEST(ProjectFile, SaveThatCouldNotBeReopenedIsRefused)
{
    const Project project = KeyframesOnThreeStreams(60);
    TempFolder folder;
    const std::filesystem::path path = folder / "hour.json";
    // Not a project at all, so the checks below can tell at once if the save has written anything
    // over it.
    WriteText(path, "old");
    const std::string text = ProjectToText(project, path);
    // What reading this text is counted to take. Deriving the limits from it, not from fixed
    // figures, keeps the test valid when the format or the counting changes.
    const uint64_t memory = ProjectReadingBytes(text);
    const struct {
        // Each case sets one bound a single unit too low. In the first no memory bound is given,
        // and in the second the text fits, so the message can name just the bound that is broken.
        ProjectLimits limits;
        std::string why;
    } kCases[] = {
        {{text.size() - 1, std::nullopt},
         "its text would take " + std::to_string(text.size()) + " bytes, more than the " +
             std::to_string(text.size() - 1) + " bytes a project file may hold"},
        {{kMaxProjectBytes, memory - 1},
         "reading it would take " + std::to_string(memory) + " bytes of memory, more than the " +
             std::to_string(memory - 1) + " bytes the host may use (its memory limit)"},
    };
    for (const auto& c : kCases) {
        std::string error;
        EXPECT_FALSE(SaveProject(project, path, error, c.limits));
        EXPECT_EQ(error, "cannot save '" + path.string() + "': " + c.why +
                             ", so it could not be opened again; the file was left as it was");
        EXPECT_EQ(ReadText(path), "old");
    }
    // Loading counts the same way: what saving lets through opens, a byte less of memory does not.
    WriteText(path, text);
    Project reloaded;
    std::string error;
    // A limit equal to the need is enough; one byte less is refused.
    EXPECT_TRUE(LoadProject(path, reloaded, error, {kMaxProjectBytes, memory})) << error;
    EXPECT_FALSE(LoadProject(path, reloaded, error, {kMaxProjectBytes, memory - 1}));
    // Loading names the limit alone, while the refusal of a save also states the amount needed.
    EXPECT_EQ(error, path.string() + ": reading it would take more than the " + std::to_string(memory - 1) +
                         " bytes of memory the host may use (its memory limit)");
}

// Files written before keyframes were one line each still load: keyframes as objects, times as
// {"value", "scale"}.
TEST(ProjectFile, OlderKeyframeObjectsStillLoad)
{
    // Stops right after "keyframes", so both spellings can be appended to the same project. Each
    // tail has to close the brackets opened here.
    const std::string head = R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": 30, "duration": 2,
         "layers": [{"type": "light", "streams": [{"id": 3, "keyframes": )";
    Project older, newer;
    std::string error;
    ASSERT_TRUE(ParseProject(head + R"([{"time": {"value": 1, "scale": 3}, "value": 5},
        {"time": 1.5, "value": 6}]}]}]}]})", "/d/p.json", older, error)) << error;
    // A keyframe is a pair of time and value. The time is itself a pair of value and scale, as in
    // [1, 3] for a third of a second, or a plain number of seconds, as in 1.5.
    ASSERT_TRUE(ParseProject(head + R"([[[1, 3], 5], [1.5, 6]]}]}]}]})", "/d/p.json", newer, error)) << error;
    EXPECT_TRUE(older == newer);
    const Stream& rotation = *older.FindItem(1)->AsComposition()->layers[0].FindStream(3);
    ASSERT_EQ(rotation.keyframes.size(), 2u);
    EXPECT_EQ(rotation.keyframes[0].time, (Time{1, 3}));
    // Decimal seconds get the smallest power of ten that holds them, so 1.5 becomes 15 at scale
    // 10.
    EXPECT_EQ(rotation.keyframes[1].time, (Time{15, 10}));
}

// ---- Broken files --------------------------------------------------------------------------------

std::string File(const std::string& items, const std::string& extra = "")
{
    return R"({"format": "tactline-project", "version": 1, )" + extra + R"("items": [)" + items + "]}";
}

// Item 1, a solid that has pictures and no sound. Its counterpart below is item 3, which has sound
// and no pictures, and the layer cases pick between them by id.
const std::string kSolid =
    R"({"id": 1, "type": "footage", "name": "Solid", "width": 10, "height": 10, "color": [1, 1, 1]})";
// Gives its own duration, so loading does not need to open a.wav for its length.
const std::string kSound = R"({"id": 3, "type": "footage", "name": "Sound", "file": "a.wav", "duration": 5})";

// Item 2, a composition of 10 s at 30 frames a second. Extra fields follow the duration, so they
// have to begin with a comma.
std::string Comp(const std::string& layers, const std::string& fields = "")
{
    return R"({"id": 2, "type": "composition", "name": "C", "width": 100, "height": 100, "frameRate": 30, )"
           R"("duration": 10)" + fields + R"(, "layers": [)" + layers + "]}";
}

// Replaces the first occurrence. The searched text has to be there: otherwise find gives npos, and
// replace throws out_of_range.
std::string Swap(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.find(from), from.size(), to);
}

// A solid (/items/0), a composition with the given layers (/items/1) and a sound (/items/2).
std::string WithLayers(const std::string& layers)
{
    return File(kSolid + ", " + Comp(layers) + ", " + kSound);
}

// Puts effect definitions ahead of the items. The project has the solid and the composition but no
// sound item, so layers here can use source 1.
std::string Effects(const std::string& definitions, const std::string& layers = "")
{
    return File(kSolid + ", " + Comp(layers), R"("effects": [)" + definitions + "], ");
}

// A sound (/items/0) and `levels` compositions, "Level 0" showing the sound and each next one showing
// the one before.
std::string NestedChain(int levels)
{
    // Level i gets the id i + 2 and shows item i + 1, so "Level 0" shows the solid with id 1 and
    // "Level 5", with id 7, shows "Level 4", with id 6.
    std::string items = R"({"id": 1, "type": "footage", "name": "S", "width": 2, "height": 2, "color": [1, 1, 1]})";
    for (int i = 0; i < levels; ++i) {
        items += R"(, {"id": )" + std::to_string(i + 2) + R"(, "type": "composition", "name": "Level )" +
                 std::to_string(i) + R"(", "width": 2, "height": 2, "frameRate": 30, "duration": 1, "layers": [{"source": )" +
                 std::to_string(i + 1) + "}]}";
    }
    return File(items);
}

// The expected text may be any part of the message, so a case can leave out the line and column or
// the end of a long sentence.
struct BrokenCase {
    const char* what;
    std::string text;
    std::string expected;
};

std::vector<BrokenCase> BrokenCases()
{
    // A hundred thousand nested arrays. A reader that calls itself once for each level could run
    // out of stack here; the case asks for an ordinary error about the outermost array.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Pointers depend on the builder: File(Comp(...)) makes the composition /items/0, WithLayers
    // puts the solid before it and makes it /items/1. The nesting case has 33 levels, and the
    // solid takes index 0, so "Level 32" is /items/33. In "layer times overflow" each number fits
    // by itself, but 2147483000 + 1000 passes 2147483647, so the error names the layer and not one
    // field. Cases with a line and column in front also fix the exact spot.
    return {
        {"syntax", "{\n  \"format\": \"tactline-project\",,\n}", "broken.json:2:32: JSON syntax error"},
        {"empty file", "", "broken.json:1:1: JSON syntax error"},
        {"not an object", " []", "broken.json:1:2: (top level): expected an object, found an array"},
        {"deep nesting", File(deep), "/items/0: expected an object, found an array"},
        {"format", R"({"format": "other", "version": 1})", "/format: not a project file"},
        {"version", R"({"format": "tactline-project", "version": 2})",
         "/version: unsupported version 2 (this host reads version 1)"},
        {"missing version", R"({"format": "tactline-project"})", "(top level): missing field 'version'"},
        {"unknown field", File("", R"("itemz": 1, )"), "/itemz: unknown field 'itemz'"},
        {"duplicate key", File(R"({"id": 1, "name": "a", "name": "b", "type": "folder"})"),
         "/items/0/name: the field 'name' is given twice"},
        {"wrong kind", File(R"({"id": 1, "name": 5, "type": "folder"})"),
         "/items/0/name: expected a string, found a number"},
        {"duplicate id", File(R"({"id": 1, "name": "a", "type": "folder"}, {"id": 1, "name": "b", "type": "folder"})"),
         "/items/1/id: duplicate item id 1 (also used by /items/0)"},
        {"root id", File(R"({"id": 0, "name": "a", "type": "folder"})"), "/items/0/id: item ids start at 1"},
        {"unknown parent", File(R"({"id": 1, "name": "a", "type": "folder", "parent": 9})"),
         "/items/0/parent: unknown item id 9"},
        {"parent not a folder", File(kSolid + R"(, {"id": 2, "name": "b", "type": "folder", "parent": 1})"),
         "/items/1/parent: parent 1 ('Solid') is not a folder"},
        {"folder cycle",
         File(R"({"id": 1, "name": "A", "type": "folder", "parent": 2}, {"id": 2, "name": "B", "type": "folder", "parent": 1})"),
         "/items/0/parent: folder 'A' is inside itself"},
        {"unknown active item", File("", R"("activeItem": 9, )"), "/activeItem: unknown item id 9"},
        {"footage without content", File(R"({"id": 1, "name": "f", "type": "footage"})"),
         "/items/0: footage needs a sound 'file'"},
        {"zero frame rate", File(R"({"id": 1, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": 0, "duration": 1})"),
         "/items/0/frameRate: frame rate must be positive, found 0"},
        {"frame rate that rounds to 0",
         File(R"({"id": 1, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": 1e-10, "duration": 1})"),
         "/items/0/frameRate: frame rate 1e-10 rounds to 0 frames per second (the smallest is 0.001)"},
        {"compositions nested past the renderer's depth", NestedChain(kMaxCompositionNesting + 1),
         "/items/33/layers/0/source: compositions nested 33 deep: 'Level 32' shows 'Level 31', which nests 32; "
         "the host renders at most 32"},
        {"negative frame rate",
         File(R"({"id": 1, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": {"num": -30, "den": 1}, "duration": 1})"),
         "/items/0/frameRate/num: frame rate must be positive"},
        {"frame rate numerator past 32 bits",
         File(R"({"id": 1, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": {"num": 1099511627776, "den": 1}, "duration": 1})"),
         "/items/0/frameRate/num: frame rate numerator 1099511627776 is larger than 4294967295"},
        {"number beyond a double", File(R"({"id": 1, "name": "a", "type": "folder", "parent": 1e400})"),
         "broken.json:1:107: /items/0/parent: the number 1e400 is beyond the range of a double"},
        {"number beyond a double in an array", File(kSolid + R"(, {"id": 2, "type": "footage", "name": "S", "width": 2, "height": 2, "color": [1, 1e400, 1]})"),
         "broken.json:1:230: /items/1/color/1: the number 1e400 is beyond the range of a double"},
        {"odd frame rate",
         File(R"({"id": 1, "type": "composition", "name": "C", "width": 10, "height": 10, "frameRate": 0.3333, "duration": 1})"),
         "/items/0/frameRate: frame rate 0.3333 is not an integer"},
        {"zero width",
         File(R"({"id": 1, "type": "composition", "name": "C", "width": 0, "height": 10, "frameRate": 30, "duration": 1})"),
         "/items/0/width: width 0 is out of range (1 to 30000)"},
        {"duration in seconds overflows", File(Swap(Comp(""), R"("duration": 10)", R"("duration": 3e9)")),
         "/items/0/duration: time 3000000000.0 s does not fit in 32 bits"},
        {"too many decimals", File(Comp("", R"(, "currentTime": 0.1234567)")),
         "/items/0/currentTime: time 0.1234567 s needs more than six decimals"},
        {"zero scale", File(Comp("", R"(, "currentTime": {"value": 1, "scale": 0})")),
         "/items/0/currentTime/scale: time scale 0 is out of range"},
        {"current time outside", File(Comp("", R"(, "currentTime": 11)")),
         "/items/0/currentTime: current time 11 s is outside the composition (0 to 10 s)"},
        {"unknown time display", File(Comp("", R"(, "timeDisplay": "smpte")")),
         "/items/0/timeDisplay: unknown time display 'smpte'"},
        {"time value overflows", WithLayers(R"({"source": 1, "inPoint": {"value": 3000000000, "scale": 1}})"),
         "/items/1/layers/0/inPoint/value: time value 3000000000 does not fit in 32 bits"},
        {"layer times overflow", WithLayers(R"({"source": 1, "offset": 2147483000, "duration": 1000})"),
         "/items/1/layers/0: the layer's in point, duration, offset and stretch give times beyond 32 bits"},
        {"zero duration", WithLayers(R"({"source": 1, "duration": 0})"),
         "/items/1/layers/0/duration: duration must be positive"},
        {"zero stretch", WithLayers(R"({"source": 1, "stretch": 0})"),
         "/items/1/layers/0/stretch: stretch must be positive"},
        {"unknown source", WithLayers(R"({"source": 42})"), "/items/1/layers/0/source: unknown item id 42"},
        {"av layer without source", WithLayers(R"({"name": "x"})"), "/items/1/layers/0: an av layer needs a 'source'"},
        {"camera with source", WithLayers(R"({"type": "camera", "source": 1})"),
         "/items/1/layers/0/source: a camera layer has no source"},
        {"sound from a solid", WithLayers(R"({"source": 1, "hasAudio": true})"),
         "/items/1/layers/0/hasAudio: the layer cannot carry sound: its source 'Solid' has none"},
        {"3-D sound", WithLayers(R"({"source": 3, "threeD": true})"),
         "/items/1/layers/0/threeD: a layer without pictures cannot be 3-D"},
        {"unknown stream id", WithLayers(R"({"source": 1, "streams": [{"id": 40}]})"),
         "/items/1/layers/0/streams/0/id: unknown stream id 40"},
        {"illegal stream", WithLayers(R"({"source": 1, "streams": [{"id": 5, "value": [0, 0]}]})"),
         "/items/1/layers/0/streams/0/id: stream 5 ('Audio Levels') does not exist on this layer"},
        {"stream twice", WithLayers(R"({"source": 1, "streams": [{"id": 3}, {"id": 3}]})"),
         "/items/1/layers/0/streams/1/id: stream 3 ('Rotation') is given twice"},
        {"value above maximum", WithLayers(R"({"source": 1, "streams": [{"id": 4, "value": 130}]})"),
         "/items/1/layers/0/streams/0/value: value 130 is above the maximum 100 of 'Opacity'"},
        {"value dimensions", WithLayers(R"({"source": 1, "streams": [{"id": 1, "value": [1, 2, 3]}]})"),
         "/items/1/layers/0/streams/0/value: expected an array of 2 numbers for 'Position', found an array of 3"},
        {"keyframes out of order",
         WithLayers(R"({"source": 1, "streams": [{"id": 3, "keyframes": [{"time": 2, "value": 0}, {"time": 1, "value": 0}]}]})"),
         "/items/1/layers/0/streams/0/keyframes/1/time: keyframe times must increase: 1 s is not after 2 s"},
        {"keyframes at one instant",
         WithLayers(R"({"source": 1, "streams": [{"id": 3, "keyframes": [{"time": 0.5, "value": 0}, {"time": {"value": 1, "scale": 2}, "value": 0}]}]})"),
         "/items/1/layers/0/streams/0/keyframes/1/time: keyframe times must increase: 0.5 s is not after 0.5 s"},
        {"keyframe value beyond its limits",
         WithLayers(R"({"source": 1, "streams": [{"id": 4, "keyframes": [{"time": 0, "value": 50}, {"time": 1, "value": -5}]}]})"),
         "/items/1/layers/0/streams/0/keyframes/1/value: value -5 is below the minimum 0 of 'Opacity'"},
        {"keyframe value of the wrong shape",
         WithLayers(R"({"source": 1, "streams": [{"id": 1, "keyframes": [{"time": 0, "value": 5}]}]})"),
         "/items/1/layers/0/streams/0/keyframes/0/value: expected an array of 2 numbers for 'Position'"},
        {"keyframe without a time",
         WithLayers(R"({"source": 1, "streams": [{"id": 3, "keyframes": [{"value": 5}]}]})"),
         "/items/1/layers/0/streams/0/keyframes/0: "},
        {"effect keyframe beyond its limits",
         Effects("", R"({"source": 1, "effects": [{"effect": "HOST Range Control", "params": [{"index": 3, "keyframes": [{"time": 0, "value": 101}]}]}]})"),
         "/items/1/layers/0/effects/0/params/0/keyframes/0/value: value 101 is above the maximum 100"},
        {"unreadable sound file without a duration",
         File(R"({"id": 1, "type": "footage", "name": "Gone", "file": "/nonexistent/gone.wav"})"),
         "/items/0/file: cannot read the sound file's length: '/nonexistent/gone.wav'"},
        {"keyframes on a marker", WithLayers(R"({"source": 1, "streams": [{"id": 13, "keyframes": [{"time": 0, "value": 0}]}]})"),
         "/items/1/layers/0/streams/0/keyframes: 'Marker' cannot vary over time"},
        {"composition cycle",
         File(Comp(R"({"source": 4})") + R"(, {"id": 4, "type": "composition", "name": "D", "width": 10, "height": 10, "frameRate": 30, "duration": 1, "layers": [{"source": 2}]})"),
         "/items/1/layers/0/source: compositions contain each other: 'C' -> 'D' -> 'C'"},
        {"composition in itself", File(Comp(R"({"source": 2})")),
         "/items/0/layers/0/source: compositions contain each other: 'C' -> 'C'"},
        {"unknown effect", WithLayers(R"({"source": 1, "effects": [{"effect": "Nope"}]})"),
         "/items/1/layers/0/effects/0/effect: unknown effect 'Nope'"},
        {"unknown parameter", WithLayers(R"({"source": 1, "effects": [{"effect": "HOST Slider Control", "params": [{"index": 5}]}]})"),
         "/items/1/layers/0/effects/0/params/0/index: unknown parameter index 5 of 'Slider Control' (1 to 1)"},
        {"check box in between",
         WithLayers(R"({"source": 1, "effects": [{"effect": "HOST Checkbox Control", "params": [{"index": 1, "value": 0.5}]}]})"),
         "/items/1/layers/0/effects/0/params/0/value: 'Checkbox' takes whole numbers, found 0.5"},
        {"effects on a light", WithLayers(R"({"type": "light", "effects": [{"effect": "HOST Slider Control"}]})"),
         "/items/1/layers/0/effects: lights and cameras take no effects"},
        {"group end first", Effects(R"({"matchName": "X", "name": "X", "params": [{"type": "groupEnd"}]})"),
         "/effects/0/params/0/type: groupEnd without a groupStart before it"},
        {"group left open", Effects(R"({"matchName": "X", "name": "X", "params": [{"type": "groupStart", "name": "G"}]})"),
         "/effects/0/params: group 'G' has no groupEnd"},
        {"effect installed twice", Effects(R"({"matchName": "HOST Point Control", "name": "X", "params": []})"),
         "/effects/0/matchName: an effect with match name 'HOST Point Control' is already installed"},
        {"popup without choices", Effects(R"({"matchName": "X", "name": "X", "params": [{"type": "popup", "name": "P"}]})"),
         "/effects/0/params/0: a popup parameter needs a non-empty 'choices' array"},
        {"default outside limits",
         Effects(R"({"matchName": "X", "name": "X", "params": [{"type": "slider", "name": "S", "default": 5, "max": 1}]})"),
         "/effects/0/params/0/default: value 5 is above the maximum 1 of 'S'"},
    };
}

TEST(ProjectFile, BrokenFilesAreReportedWhereTheyAreBroken)
{
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.what);
        Project project;
        project.activeItem = 77;  // must survive a failed load
        std::string error;
        // Parses into a project that already holds something, to show that a refused text leaves
        // the caller's project as it was.
        EXPECT_FALSE(ParseProject(c.text, "/data/broken.json", project, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The error has to begin with the path given, which the substring check above would not
        // notice if it were missing.
        EXPECT_EQ(error.rfind("/data/broken.json", 0), 0u) << error;
        EXPECT_EQ(project.activeItem, 77);
    }
}

// As deep as the renderer goes: the chain loads, and a layer that would lengthen it is refused.
TEST(ProjectFile, CompositionsNestAsDeepAsTheRendererGoes)
{
    Project project;
    std::string error;
    // 32 compositions, "Level 0" to "Level 31", with the ids 2 to 33. The broken cases have the
    // same chain with one more level.
    ASSERT_TRUE(ParseProject(NestedChain(kMaxCompositionNesting), "/data/deep.json", project, error)) << error;
    Item top;
    top.id = 100;
    top.name = "Top";
    top.content = Composition{};
    // Added to the model directly, so the nesting is judged by AddLayer and not by the loader.
    project.items.push_back(top);
    // Id 33 is "Level 31", which already nests 32 deep, so showing it in "Top" would make 33. The
    // id below it is "Level 30", which nests 31, and "Top" on it just reaches the limit.
    EXPECT_FALSE(AddLayer(project, 100, kMaxCompositionNesting + 1, error));
    EXPECT_EQ(error, "'Level 31' cannot be a layer of 'Top': compositions would nest 33 deep; the host renders at most 32");
    EXPECT_TRUE(project.FindItem(100)->AsComposition()->layers.empty());
    EXPECT_TRUE(AddLayer(project, 100, kMaxCompositionNesting, error)) << error;  // 'Level 30'
}

TEST(ProjectFile, MissingFileIsNamed)
{
    Project project;
    std::string error;
    EXPECT_FALSE(LoadProject("/nonexistent/folder/p.json", project, error));
    // The whole message is fixed, including the system's own words for the missing file.
    EXPECT_EQ(error, "cannot open '/nonexistent/folder/p.json': No such file or directory");
}

// ---- Saving --------------------------------------------------------------------------------------

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    // The sorted names in a folder let a test compare its whole contents, so that a temporary file
    // left behind by a save shows up as an extra name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        original_ = LoadOrFail(kExamples / "streams.json");
        changed_ = original_;
        // The two projects differ in this one field. That is enough to tell from a loaded file
        // which of them was saved last.
        changed_.FindItem(3)->AsComposition()->currentTime = {4, 1};
    }
    Project original_;
    Project changed_;
    TempFolder folder_;
};

TEST_F(AtomicSave, ReplacesTheFileKeepingItsModeAndNoTemporary)
{
    std::filesystem::path path = folder_ / "p.json";
    std::string error;
    ASSERT_TRUE(SaveProject(original_, path, error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // A mode no new file would get here by itself. The save puts a new file in place of the old
    // one, so the mode survives only if it is carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(SaveProject(changed_, path, error)) << error;
    EXPECT_EQ(LoadOrFail(path), changed_);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"p.json"});
    // Another user's file, saved by one who may give files away, stays that user's.
    if (::chown(path.c_str(), 4321, 4321) == 0) {
        // Reached only where changing the owner succeeds, which usually takes root; for other
        // users this part is passed over without a failure. The replacing file would belong to the
        // saving user if owner and group were not set again.
        ASSERT_TRUE(SaveProject(original_, path, error)) << error;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4321u);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
}

TEST_F(AtomicSave, MissingFolderFailsNamingThePath)
{
    std::filesystem::path path = folder_ / "missing/p.json";
    std::string error;
    EXPECT_FALSE(SaveProject(original_, path, error));
    EXPECT_NE(error.find("'" + path.string() + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // The missing folder is not created by the save, and no temporary file is left in the folder
    // above it.
    EXPECT_TRUE(Names(folder_.path()).empty());
}

TEST_F(AtomicSave, WritesThroughSymbolicLinksToTheirTarget)
{
    std::filesystem::create_directories(folder_ / "real");
    const std::filesystem::path target = folder_ / "real/p.json";
    std::string error;
    ASSERT_TRUE(SaveProject(original_, target, error)) << error;
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative link to a relative link: each is read from its own folder.
    std::filesystem::create_symlink("real/p.json", folder_ / "near.json");
    std::filesystem::create_directories(folder_ / "links");
    std::filesystem::create_symlink("../near.json", folder_ / "links/far.json");
    // The path goes from links/far.json through ../near.json to real/p.json. Read from the wrong
    // folder, either step would miss the file.
    ASSERT_TRUE(SaveProject(changed_, folder_ / "links/far.json", error)) << error;
    // Putting the new file in place of the link itself would leave a plain file here and the real
    // one unchanged, so both links have to be links still.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "near.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "links/far.json"));
    EXPECT_EQ(LoadOrFail(target), changed_);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The folder of the target holds just the target: no temporary file stays there either.
    EXPECT_EQ(Names(folder_ / "real"), std::vector<std::string>{"p.json"});
    // A dangling link gets its target made; a loop is refused.
    std::filesystem::create_symlink("real/new.json", folder_ / "dangling.json");
    ASSERT_TRUE(SaveProject(changed_, folder_ / "dangling.json", error)) << error;
    EXPECT_EQ(LoadOrFail(folder_ / "real/new.json"), changed_);
    // A link that names itself, so following it does not come to an end.
    std::filesystem::create_symlink("loop.json", folder_ / "loop.json");
    EXPECT_FALSE(SaveProject(changed_, folder_ / "loop.json", error));
    EXPECT_NE(error.find("cannot follow its symbolic links"), std::string::npos) << error;
}

// Targets that a save must not replace: each is refused with a reason and stays as it was.
TEST_F(AtomicSave, RefusesTargetsThatAreNotPlainWritableFiles)
{
    std::string error;
    const std::filesystem::path readOnly = folder_ / "read-only.json";
    ASSERT_TRUE(SaveProject(original_, readOnly, error)) << error;
    // Replacing a file needs write permission on its folder, not on the file, so the system by
    // itself would let this save through. The mode has to be looked at by the save.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::filesystem::path linked = folder_ / "linked.json";
    ASSERT_TRUE(SaveProject(original_, linked, error)) << error;
    // Two names for one file. Replacing one of them would leave the other on the old contents, and
    // the two would drift apart.
    std::filesystem::create_hard_link(linked, folder_ / "other-name.json");
    const std::filesystem::path fifo = folder_ / "fifo.json";
    // Opening a FIFO waits for a process at the other end, so the save has to tell what it is
    // before opening it in the usual way.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::filesystem::path inFolder = folder_ / "folder.json";
    std::filesystem::create_directories(inFolder / "inside");
    // For this link the reason names the FIFO it leads to, not the link that was passed in.
    std::filesystem::create_symlink("fifo.json", folder_ / "to-fifo.json");
    const struct {
        std::filesystem::path path;
        std::string reason;
    } kCases[] = {
        {readOnly, "cannot save '" + readOnly.string() + "': it is read-only"},
        {linked, "cannot save '" + linked.string() + "': it has 2 hard links, which replacing it would split"},
        {fifo, "cannot save '" + fifo.string() + "': it is not a regular file"},
        {inFolder, "cannot save '" + inFolder.string() + "': it is not a regular file"},
        {folder_ / "to-fifo.json", "'" + (folder_ / "fifo.json").string() + "' is not a regular file"},
    };
    const std::vector<std::string> before = Names(folder_.path());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_FALSE(SaveProject(changed_, c.path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The same names as before the attempts: the refusals left no temporary file and removed
    // nothing.
    EXPECT_EQ(Names(folder_.path()), before);
    EXPECT_EQ(LoadOrFail(readOnly), original_);
    // Reading through the second name shows that the shared file still holds the first project.
    EXPECT_EQ(LoadOrFail(folder_ / "other-name.json"), original_);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(AtomicSave, UnwritableFolderLeavesTheOriginalUntouched)
{
    std::filesystem::path path = folder_ / "p.json";
    std::string error;
    ASSERT_TRUE(SaveProject(original_, path, error)) << error;
    std::string before = ReadText(path);
    // Takes away the right to create files in the folder, which a save needs for its temporary
    // file. The old file stays writable itself, so it is the folder that stops the save.
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0555), 0);
    // Root may write regardless of the mode. The save would then succeed, so the test is skipped
    // where access reports the folder as writable.
    if (::access(folder_.path().c_str(), W_OK) == 0) {
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    EXPECT_FALSE(SaveProject(changed_, path, error));
    EXPECT_NE(error.find("'" + path.string() + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"p.json"});
}

// A text that a project file cannot hold: the sounds of a project in a folder whose name is not
// UTF-8, saved elsewhere, would be written as absolute paths. The save is refused with the place,
// and nothing is written.
TEST_F(AtomicSave, ATextThatIsNotUtf8IsRefusedWithItsPlace)
{
    // The byte FF cannot occur anywhere in UTF-8, while a Linux file name may hold it.
    const std::filesystem::path odd = folder_ / "Songs\xFF";
    std::filesystem::create_directories(odd);
    std::filesystem::create_directories(folder_ / "out");
    WriteText(odd / "p.json", R"({"format": "tactline-project", "version": 1, "items": [
        {"id": 1, "type": "footage", "name": "beat.wav", "file": "beat.wav", "duration": 1}]})");
    const Project project = LoadOrFail(odd / "p.json");
    std::string error;
    EXPECT_FALSE(SaveProject(project, folder_ / "out/p.json", error));
    // The byte is spelt out as \xFF in the message, so the message itself stays readable text.
    EXPECT_EQ(error, "cannot save '" + (folder_ / "out/p.json").string() + "': /items/0/file: the text \"" +
                         folder_.path().string() + "/Songs\\xFF/beat.wav\" is not valid UTF-8, which a project file cannot hold");
    // An empty folder shows that the text was refused before a temporary or final file was made.
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "out"));
    // Saved beside its sound, the path is relative and can be written.
    EXPECT_TRUE(SaveProject(project, odd / "p.json", error)) << error;
}

TEST(ProjectText, ValidUtf8IsToldFromEveryKindOfBrokenSequence)
{
    // The valid texts cover sequences of two, three and four bytes, and F4 8F BF BF, which is
    // U+10FFFF, the last code point. One step further, F4 90 80 80, has to fail. A sequence may be
    // cut by the end of the text or by a plain character such as the bracket after C3.
    const struct {
        const char* text;
        bool valid;
    } kCases[] = {
        {"plain", true}, {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true}, {"\xF4\x8F\xBF\xBF", true},
        {"\xFF", false}, {"\x80", false}, {"\xC0\xAF", false},        // stray and overlong
        {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},             // overlong, surrogate
        {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false}, {"\xC3(", false},  // past U+10FFFF, cut
    };
    for (const auto& c : kCases) {
        // The bytes are escaped for the failure message, since broken sequences printed as they
        // are could spoil the log.
        EXPECT_EQ(detail::IsValidUtf8(c.text), c.valid) << detail::EscapedBytes(c.text);
    }
}

// Under a file-size limit the write fails as an error: the process lives on, the target keeps its
// contents and no temporary file stays. The limit applies to a child process, which reports what it
// saw in its exit status (a signal would end it instead).
TEST_F(AtomicSave, FileSizeLimitFailsTheSaveInsteadOfEndingTheProcess)
{
    const std::filesystem::path path = folder_ / "p.json";
    std::string error;
    // Written before the fork and without a limit, so there is an old file whose contents can be
    // checked at the end.
    ASSERT_TRUE(WriteFileAtomically(path, "before", error)) << error;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by its exit status: 0 when the save failed with the expected message, 1
    // when it went through, 2 when the message was another. Leaving by _exit means that
    // destructors and exit handlers of the forked copy do not run.
    if (child == 0) {
        struct rlimit limit {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message;
        // 100000 bytes against a limit of 100. Passing the limit raises SIGXFSZ, which ends a
        // process by default; the write returns an error only if that signal is ignored, blocked
        // or handled.
        const bool saved = WriteFileAtomically(path, std::string(100000, 'x'), message);
        // The message has to name the target first and then the temporary file, whose name is the
        // target's with ".tmp-" and an ending that is not checked.
        const bool named = message.find("cannot save '" + path.string() + "': cannot write '" + path.string() +
                                        ".tmp-") == 0 &&
                           message.find("': File too large") != std::string::npos;
        ::_exit(saved ? 1 : named ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False when a signal ended the child, so this is where an unhandled SIGXFSZ would show.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(path), "before");
    // The partly written temporary file has to be removed by the failed save, in the child, before
    // it exits.
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"p.json"});
}

}  // namespace
}  // namespace host

namespace host {
namespace {

using testing::TempFolder;

// Paths that are no project file: each is refused at once with the path and the reason, without
// reading a device or a FIFO.
TEST(ProjectFile, OnlyRegularFilesOfBoundedSizeAreRead)
{
    TempFolder folder;
    const std::filesystem::path fifo = folder / "fifo.json";
    // No process writes to it, so simply opening it for reading would wait without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::filesystem::path huge = folder / "huge.json";
    {
        // Closed at the end of this block, so the file exists and is empty before it is resized.
        std::ofstream out(huge);
    }
    // One byte over the limit of 67108864, which is 64 * 1024 * 1024. Growing a file this way
    // writes no data, so the test stays quick.
    std::filesystem::resize_file(huge, kMaxProjectBytes + 1);
    const struct {
        std::filesystem::path path;
        std::string message;
    } kCases[] = {
        {"/dev/zero", "'/dev/zero': not a regular file but a device, not a project file"},
        {folder.path(), "'" + folder.path().string() + "': is a folder, not a project file"},
        {fifo, "'" + fifo.string() + "': not a regular file but a FIFO, not a project file"},
        {huge, "'" + huge.string() + "': the file is larger than the 67108864 bytes a project file may hold"},
    };
    // Reading /dev/zero would not come to an end, and its size says nothing about that, so the
    // kind of file has to be judged as well as its size.
    for (const auto& c : kCases) {
        Project project;
        std::string error;
        EXPECT_FALSE(LoadProject(c.path, project, error));
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
}  // namespace host
