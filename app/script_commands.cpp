// The host's own script commands.
#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/script_context.h"
#include "app/standard_output.h"
#include "host/audio/sound_data.h"
#include "host/project/atomic_file.h"
#include "host/project/keyframe_export.h"
#include "host/project/keyframe_import.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "host/project/regular_file.h"
#include "sdk/win32.h"
#include "host/platform/platform.h"

namespace tactline {

// Order matters: the leak lines are read only after the plug-ins have quit, so whatever they give
// back while shutting down is not counted as a leak. The check at the top makes a second `quit`,
// or a call at the end of a script that has already quit, harmless.
void Quit(ScriptContext& context)
{
    if (context.plugins.quit()) return;
    context.plugins.Quit();
    for (const std::string& line : context.host.LeakLines()) {
        host::platform::AppendTranscript(line);
        context.warn(line);
    }
}

std::string Quoted(std::string_view text) { return "\"" + host::platform::EscapeTranscriptText(text) + "\""; }

// Names need not be unique: the first match in item order wins. The result refers into
// `project.items`, so it holds only while the lock is held and the items are left alone; callers
// that need the item later copy its id.
const host::Item& FindItemNamed(host::Project& project, const std::string& name, std::string_view command)
{
    for (const host::Item& item : project.items) {
        if (item.name == name) return item;
    }
    throw ScriptError(std::string(command) + ": the project has no item named " + Quoted(name));
}

namespace {

// Builds the tail of the transcript commands' failure messages: each line on its own indented row,
// or "(empty)", so that an empty transcript is not mistaken for a cut-off message.
std::string TranscriptListing()
{
    std::string text = "the transcript so far:";
    const std::vector<std::string> lines = host::platform::Transcript();
    if (lines.empty()) text += " (empty)";
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

void RequireRunning(ScriptContext& context, std::string_view command)
{
    if (context.plugins.quit()) {
        throw ScriptError(std::string(command) + ": the host has quit");
    }
}

// ---- Sound files ---------------------------------------------------------------------------------

// libsndfile writing into memory, so that the file is then replaced in one step.
struct MemoryFile {
    // The buffer grows as libsndfile writes, and its size is the file's length.
    std::string bytes;
    // Where the next read or write starts. It may lie past the end of `bytes` but never below 0.
    sf_count_t position = 0;
};

// Like the four callbacks after it, this gets the MemoryFile as `user`, the pointer WavBytes hands
// to sf_open_virtual.
sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position
                                                                   : static_cast<sf_count_t>(file->bytes.size());
    // Clamped at the start but not at the end. With 10 bytes held, SEEK_END and -4 give 6, while
    // SEEK_SET and 15 give 15 and leave `bytes` as it is until something is written there.
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}

sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // A position past the end would make the difference negative; the clamp turns that into a read
    // of 0 bytes, which is how the end of the file is told.
    const sf_count_t available = std::max<sf_count_t>(0, static_cast<sf_count_t>(file->bytes.size()) - file->position);
    const sf_count_t n = std::min(count, available);
    if (n > 0) std::memcpy(ptr, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // Writing overwrites first and grows only as needed. With 10 bytes held and the position at 6,
    // a write of 8 ends at 14, so the buffer is resized to 14 and bytes 6 to 13 are set. Rewriting
    // a header at position 0 leaves the length alone, and a gap left by a seek past the end is
    // filled with zeros by resize.
    const size_t end = static_cast<size_t>(file->position + count);
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, ptr, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Encodes the sound as a complete 16-bit WAV in memory. Nothing touches the disk here, so a
// failure in libsndfile leaves an existing output file as it was.
std::string WavBytes(const host::audio::SoundData& sound)
{
    // The callbacks must stand in the order of the fields of SF_VIRTUAL_IO: length, seek, read,
    // write, tell.
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = static_cast<int>(sound.format().sampleRate);
    info.channels = sound.format().channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // There is no handle to ask after a failed open; with a null handle sf_strerror gives the
    // error of that open.
    if (!out) throw ScriptError(std::string("render-sound: libsndfile: ") + sf_strerror(nullptr));
    const std::span<const int16_t> samples = sound.samples();
    // sf_write_short counts single samples, not frames: one second of stereo at 44100 Hz is 88200.
    // The same count is expected back below.
    const sf_count_t written = sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    // The message is copied before sf_close because the handle is gone afterwards.
    const std::string problem = sf_strerror(out);
    // Closing completes the WAV header with the final sizes through the seek and write callbacks,
    // so `file.bytes` is a whole file only after this line.
    sf_close(out);
    if (written != static_cast<sf_count_t>(samples.size())) {
        throw ScriptError("render-sound: libsndfile: " + problem);
    }
    // A member of a local is not moved implicitly on return; without std::move the whole sound
    // would be copied.
    return std::move(file.bytes);
}

// Turns a failed write into a ScriptError under the command's name, so handlers need no error path
// of their own.
void WriteFile(std::string_view command, const std::string& path, std::string_view bytes)
{
    std::string error;
    if (!host::WriteFileAtomically(path, bytes, error)) throw ScriptError(std::string(command) + ": " + error);
}

// ---- Streams by name -----------------------------------------------------------------------------

// A layer stream by its name ("Position"), or an effect parameter as "EFFECT/PARAMETER", the effect
// by its name on the layer.
host::StreamAddress FindStreamNamed(const host::Project& project, const host::Composition& comp,
                                    const host::Layer& layer, const std::string& name, std::string_view command)
{
    // The layer's own streams are tried first, with the whole name, so one whose name contains a
    // slash is found before the text is read as EFFECT/PARAMETER. Streams that cannot be described
    // are passed over.
    for (const host::LayerStream& entry : layer.streams) {
        const auto info = host::DescribeStream(project, comp, layer, host::LayerStreamRef{entry.id});
        if (info && info->name == name) return host::LayerStreamRef{entry.id};
    }
    const size_t slash = name.find('/');
    // The split is at the first slash: "Glow/Radius/X" means the effect "Glow" and its parameter
    // "Radius/X".
    if (slash != std::string::npos) {
        const std::string effectName = name.substr(0, slash);
        const std::string paramName = name.substr(slash + 1);
        for (size_t e = 0; e < layer.effects.size(); ++e) {
            // The search goes on past an effect of the right name that lacks the parameter, so
            // with two effects of one name the first that has the parameter is taken.
            if (layer.effects[e].name != effectName) continue;
            for (size_t p = 0; p < layer.effects[e].params.size(); ++p) {
                // The address is made of positions, not names, so it is good only until the
                // layer's effects are added to, removed or reordered. Callers resolve and use it
                // under one lock.
                const host::StreamAddress address = host::EffectParamRef{e, p};
                const auto info = host::DescribeStream(project, comp, layer, address);
                if (info && info->name == paramName) return address;
            }
        }
    }
    throw ScriptError(std::string(command) + ": the layer has no stream " + Quoted(name) +
                      " (a layer stream by name, or EFFECT/PARAMETER)");
}

// ---- Commands ------------------------------------------------------------------------------------

Outcome Menu(ScriptContext& context, const Args& args)
{
    RequireRunning(context, "menu");
    const std::string& text = args.Text(0);
    // The menus are brought up to date before the lookup, so that the enabled state tested below
    // is the current one.
    context.host.UpdateMenus();
    const std::optional<AEGP_Command> command = context.host.FindMenuCommand(text);
    if (!command) throw ScriptError("menu: no menu command " + Quoted(text));
    if (!context.host.IsCommandEnabled(*command)) {
        throw ScriptError("menu: the menu command " + Quoted(text) + " is disabled");
    }
    if (!context.host.DispatchCommand(*command)) {
        // A command that nobody handles is only a warning: the outcome is still Ok and the script
        // goes on, unlike a missing or disabled command, which stops it.
        context.warn("menu: no plug-in handled the menu command " + Quoted(text));
    }
    return Outcome::Ok();
}

Outcome ExpectMenu(ScriptContext& context, const Args& args)
{
    const std::string& text = args.Text(0);
    const size_t wanted = args.Choice(1, "the state", {"enabled", "disabled", "absent"});
    // Unlike `menu`, this works after the host has quit, for instance to expect a command to be
    // absent; only the menu update is left out then.
    if (!context.plugins.quit()) context.host.UpdateMenus();
    const std::optional<AEGP_Command> command = context.host.FindMenuCommand(text);
    // The numbers are positions in the word list given to Choice and in `kStates`, so all three
    // must keep the order enabled, disabled, absent. A missing command gives 2; if 0 was wanted,
    // the message ends "is absent, not enabled".
    const size_t actual = !command ? 2 : context.host.IsCommandEnabled(*command) ? 0 : 1;
    if (actual == wanted) return Outcome::Ok();
    static const char* const kStates[] = {"enabled", "disabled", "absent"};
    return Outcome::Failed("expect-menu: the menu command " + Quoted(text) + " is " + kStates[actual] +
                           ", not " + kStates[wanted]);
}

Outcome RenderSoundCommand(ScriptContext& context, const Args& args)
{
    const std::string& name = args.Text(0);
    const double start = args.Number(1, "the start");
    const double duration = args.Number(2, "the duration");
    const int channels = static_cast<int>(args.Integer(3, "the channel count", 1, 2));
    const std::string& out = args.Text(4);
    // Only the duration is checked for its sign; a negative start is passed on to the renderer.
    if (duration < 0) throw ScriptError("render-sound: the duration is negative");

    // Only the id leaves the locked block. The item reference would not be valid to use once the
    // lock is released, and the render below runs without this lock.
    host::ItemId item = 0;
    {
        auto lock = context.host.Lock();
        item = FindItemNamed(context.host.project(), name, "render-sound").id;
    }
    // Converts seconds with a scale of 44100, the rate of the rendered sound. `what` names the
    // argument in the error when no host time can hold the value.
    const auto toTime = [](double seconds, const char* what) {
        const std::optional<host::Time> t = host::FromSeconds(seconds, 44100);
        if (!t) throw ScriptError(std::string("render-sound: the ") + what + " does not fit a host time");
        return A_Time{t->value, t->scale};
    };
    // Two bytes a sample, signed, matches the int16_t samples and the PCM_16 format that WavBytes
    // writes; a change here needs one there as well.
    const AEGP_SoundDataFormat format{44100.0, AEGP_SoundEncoding_SIGNED_PCM, 2, channels};
    std::unique_ptr<host::audio::SoundData> sound;
    std::string error;
    if (!context.host.RenderItemSound(item, toTime(start, "start"), toTime(duration, "duration"),
                                      format, sound, error)) {
        throw ScriptError("render-sound: " + error);
    }
    // The file is written last, so a failed render or encoding leaves an earlier OUT.wav in place.
    WriteFile("render-sound", out, WavBytes(*sound));
    return Outcome::Ok();
}

Outcome DumpMemory(ScriptContext& context, const Args& args)
{
    const std::string& name = args.Text(0);
    std::vector<uint8_t> bytes;
    if (!context.host.ReadNewestMemoryBlock(name, bytes)) {
        throw ScriptError("dump-memory: no live memory block is named " + Quoted(name));
    }
    // The block's bytes go to the file as they are, with no header or conversion, so the file is
    // exactly as long as the block.
    WriteFile("dump-memory", args.Text(1),
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return Outcome::Ok();
}

Outcome Save(ScriptContext& context, const Args& args)
{
    std::string error;
    // Held until the save is done, so that the project cannot change under the lock halfway
    // through being written.
    auto lock = context.host.Lock();
    if (!host::SaveProject(context.host.project(), args.Text(0), error, context.host.ProjectReadLimits())) {
        throw ScriptError("save: " + error);
    }
    return Outcome::Ok();
}

// The layer indexes of a copy, from one layer number or several separated by commas ("1,3"),
// counted from 1 as the host window shows them.
std::vector<size_t> LayerIndexList(const Args& args, size_t i, const std::string& compName, size_t layerCount)
{
    // The command's own name goes into the messages, since several commands share this parser.
    const std::string command = args.command().name;
    std::vector<size_t> indexes;
    const std::string& text = args.Text(i);
    size_t start = 0;
    // Each turn takes the text up to the next comma. For "1,3" the first part is "1" and gives
    // index 0, `start` moves to 2, and the rest, "3", gives index 2. A trailing comma leaves an
    // empty part, which is refused below.
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(part, &used);
        } catch (const std::exception&) {
            // Text that is no number and a number too large for unsigned long both end up here;
            // with `used` at 0 the check below refuses them with the same message.
            used = 0;
        }
        // The emptiness test must come first, as it guards `part[0]`. Comparing `used` with the
        // length refuses "2x". The digit test refuses " 2", "+2" and "-1", which stoul accepts,
        // the last by wrapping to a huge value. Zero is refused because the subtraction below
        // would wrap.
        if (part.empty() || used != part.size() || !std::isdigit(static_cast<unsigned char>(part[0])) || value == 0) {
            throw ScriptError(command + ": the layer is a number from 1 or numbers separated by "
                              "commas, not " + Quoted(text));
        }
        // Ensures that each index returned is below `layerCount`, so callers index `comp->layers`
        // without a check of their own.
        if (value > layerCount) {
            throw ScriptError(command + ": " + Quoted(compName) + " has " + std::to_string(layerCount) +
                              " layers, so no layer " + std::to_string(value));
        }
        // Order and repeats are kept: "3,1,1" gives 2, 0, 0. The list is never empty on return,
        // since every turn either adds an index or throws.
        indexes.push_back(static_cast<size_t>(value - 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return indexes;
}

// The streams a keyframe command names: arguments 2 up to the last, on each listed layer, the
// layers in the order listed.
struct KeyframeTargets {
    host::ItemId composition = 0;
    // Indexes from 0 into the composition's layers, already checked against their number.
    std::vector<size_t> layers;
    std::vector<host::KeyframeExportRequest> requests;  // by layer, then by stream
};

// Resolves every name before the caller reads or changes a keyframe, so a wrong layer or stream
// stops the command with nothing done. The result holds ids and positions rather than pointers,
// but it fits only the project as it is now, so the caller holds the lock from this call until the
// requests are used.
KeyframeTargets FindKeyframeTargets(host::Project& project, const Args& args)
{
    const std::string& command = args.command().name;
    const std::string& compName = args.Text(0);
    const host::Item& item = FindItemNamed(project, compName, command);
    const host::Composition* comp = item.AsComposition();
    if (!comp) throw ScriptError(command + ": " + Quoted(compName) + " is not a composition");
    KeyframeTargets targets{item.id, LayerIndexList(args, 1, compName, comp->layers.size()), {}};
    for (size_t layer : targets.layers) {
        // The bound leaves out the last argument, which is the file. With five arguments `i` is 2
        // and 3, so layers "1,3" with "Position" and "Scale" give four requests: both streams of
        // layer 1, then both of layer 3. Names are looked up anew on each layer because the same
        // name can have a different address there.
        for (size_t i = 2; i + 1 < args.size(); ++i) {
            targets.requests.push_back(
                {item.id, layer, FindStreamNamed(project, *comp, comp->layers[layer], args.Text(i), command)});
        }
    }
    return targets;
}

Outcome ExportKeyframesCommand(ScriptContext& context, const Args& args)
{
    // The table asks for at least 4 arguments, so the last one is always the file and never a
    // stream.
    const std::string& out = args.Text(args.size() - 1);
    auto lock = context.host.Lock();
    host::Project& project = context.host.project();
    const KeyframeTargets targets = FindKeyframeTargets(project, args);
    std::string error;
    std::string text;
    if (!host::FormatKeyframeData(project, targets.requests, text, error)) {
        throw ScriptError("export-keyframes: " + error);
    }
    // Standard output is written directly; the replace-in-one-step write of WriteFile applies only
    // to a named file.
    if (IsStandardOutput(out)) {
        if (!WriteStandardOutput(text)) throw ScriptError("export-keyframes: cannot write to standard output");
        return Outcome::Ok();
    }
    WriteFile("export-keyframes", out, text);
    return Outcome::Ok();
}

// The text of a regular file of at most the size of a project file, or of standard input for "-".
std::string ReadKeyframeText(const std::string& path, std::string& name)
{
    // `name` is set before anything can fail and is what the parser is given to call its source
    // by.
    name = path == "-" ? "standard input" : path;
    if (path == "-") {
        std::ostringstream buffer;
        // Reads until the input ends, so the command waits for as long as the other side keeps the
        // stream open.
        buffer << std::cin.rdbuf();
        return buffer.str();
    }
    std::string text;
    std::string error;
    if (!host::ReadRegularFile(path, host::kMaxProjectBytes, "keyframe text", text, error)) {
        throw ScriptError("import-keyframes: " + error);
    }
    return text;
}

Outcome ImportKeyframesCommand(ScriptContext& context, const Args& args)
{
    std::string name;
    // Reading and parsing come before the lock: standard input may take long to end, and the host
    // should not be held meanwhile. Text that does not parse is also refused before the project is
    // looked at.
    const std::string text = ReadKeyframeText(args.Text(args.size() - 1), name);
    host::KeyframeText parsed;
    std::string error;
    if (!host::ParseKeyframeText(text, name, parsed, error)) throw ScriptError("import-keyframes: " + error);

    auto lock = context.host.Lock();
    host::Project& project = context.host.project();
    const KeyframeTargets targets = FindKeyframeTargets(project, args);
    if (!host::PasteKeyframeText(project, parsed, targets.requests, error)) {
        throw ScriptError("import-keyframes: " + error);
    }
    return Outcome::Ok();
}

// expect-same-keyframes: two streams hold keyframes at the same instants whose values differ by
// at most TOLERANCE, each number of each keyframe; the message gives the largest difference.
Outcome ExpectSameKeyframes(ScriptContext& context, const Args& args)
{
    const std::string& compName = args.Text(0);
    const double tolerance = args.Number(5, "the tolerance");
    // Held to the end, because `comp`, `streams` and the keyframe lists below all refer into the
    // project.
    auto lock = context.host.Lock();
    host::Project& project = context.host.project();
    const host::Item& item = FindItemNamed(project, compName, "expect-same-keyframes");
    const host::Composition* comp = item.AsComposition();
    if (!comp) throw ScriptError("expect-same-keyframes: " + Quoted(compName) + " is not a composition");
    const host::Stream* streams[2] = {};
    // Each turn takes one LAYER and STREAM pair: arguments 1 and 2, then 3 and 4. Argument 5 is
    // the tolerance.
    for (size_t i = 0; i < 2; ++i) {
        const size_t layer = LayerIndexList(args, 1 + 2 * i, compName, comp->layers.size()).front();
        const host::StreamAddress address =
            FindStreamNamed(project, *comp, comp->layers[layer], args.Text(2 + 2 * i), "expect-same-keyframes");
        streams[i] = host::FindStream(comp->layers[layer], address);
    }
    const std::vector<host::Keyframe>& a = streams[0]->keyframes;
    const std::vector<host::Keyframe>& b = streams[1]->keyframes;
    // The counts are compared first so that `k` below is a valid index in both lists.
    if (a.size() != b.size()) {
        return Outcome::Failed("expect-same-keyframes: the streams hold " + std::to_string(a.size()) + " and " +
                               std::to_string(b.size()) + " keyframes");
    }
    double largest = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        // Differing times fail at once, at the first such keyframe, counted from 0 in the message;
        // values are measured to the end so that the largest difference can be reported.
        if (!host::SameInstant(a[k].time, b[k].time)) {
            return Outcome::Failed("expect-same-keyframes: keyframe " + std::to_string(k) + " lies at " +
                                   std::to_string(host::ToSeconds(a[k].time)) + " s and at " +
                                   std::to_string(host::ToSeconds(b[k].time)) + " s");
        }
        for (size_t c = 0; c < a[k].value.size(); ++c) {
            largest = std::max(largest, std::fabs(a[k].value[c] - b[k].value[c]));
        }
    }
    // A difference equal to the tolerance still passes, so a tolerance of 0 asks for equal values.
    // Two streams without keyframes differ by 0.
    if (largest > tolerance) {
        return Outcome::Failed("expect-same-keyframes: the values differ by up to " +
                               host::FormatKeyframeNumber(largest) + ", more than " +
                               host::FormatKeyframeNumber(tolerance));
    }
    return Outcome::Ok();
}

Outcome Wait(ScriptContext&, const Args& args)
{
    // At most one hour.
    const int64_t ms = args.Integer(0, "the time", 0, 3600000);
    // The steady clock is used because a change of the system time must not lengthen or shorten
    // the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Messages are pumped before the time is checked, so `wait 0` still handles what is pending.
    // The 1 ms sleep keeps the loop from taking a whole processor while leaving windows and timers
    // responsive.
    do {
        host::platform::PumpMessages();
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (true);
    return Outcome::Ok();
}

Outcome Answer(ScriptContext&, const Args& args)
{
    // In the order of the words given to Choice below, whose index picks the answer: "no" is 2 and
    // gives IDNO.
    static const int kAnswers[] = {IDOK, IDYES, IDNO, IDCANCEL};
    host::platform::QueueMessageBoxAnswer(kAnswers[args.Choice(0, "the answer", {"ok", "yes", "no", "cancel"})]);
    return Outcome::Ok();
}

Outcome AnswerMenu(ScriptContext&, const Args& args)
{
    // The range is that of a 32-bit UINT, so the cast loses nothing.
    host::platform::QueueMenuAnswer(static_cast<UINT>(args.Integer(0, "the menu item id", 0, UINT32_MAX)));
    return Outcome::Ok();
}

Outcome ExpectTranscript(ScriptContext&, const Args& args)
{
    const std::string& text = args.Text(0);
    for (const std::string& line : host::platform::Transcript()) {
        // A plain, case-sensitive substring search over the whole transcript so far: a line from
        // long before the last command satisfies it too.
        if (line.find(text) != std::string::npos) return Outcome::Ok();
    }
    return Outcome::Failed("expect-transcript: no transcript line contains " + Quoted(text) + "; " +
                           TranscriptListing());
}

Outcome ExpectNoTranscript(ScriptContext&, const Args& args)
{
    const std::string& text = args.Text(0);
    for (const std::string& line : host::platform::Transcript()) {
        if (line.find(text) != std::string::npos) {
            // Stops at the first offending line and quotes it, then lists the whole transcript to
            // show what led up to it.
            return Outcome::Failed("expect-no-transcript: the line `" + line + "` contains " +
                                   Quoted(text) + "; " + TranscriptListing());
        }
    }
    return Outcome::Ok();
}

Outcome Activate(ScriptContext& context, const Args& args)
{
    auto lock = context.host.Lock();
    host::Project& project = context.host.project();
    // The project keeps the active item by id, so no reference to the item outlives the lock.
    project.activeItem = FindItemNamed(project, args.Text(0), "activate").id;
    return Outcome::Ok();
}

Outcome Fail(ScriptContext& context, const Args& args)
{
    host::aegp::FailureRule rule;
    std::string error;
    if (!host::aegp::ParseFailureRule(args.Text(0), rule, error)) throw ScriptError("fail: " + error);
    // Checked when the rule is added: a misspelt name would otherwise give a rule that never
    // matches, and the script would seem to test a failure that never came.
    if (!context.host.IsKnownFailureName(rule.name)) {
        throw ScriptError("fail: the host has no operation or suite named " + Quoted(rule.name));
    }
    context.host.Failures().Add(std::move(rule));
    return Outcome::Ok();
}

Outcome ExpectFailureReached(ScriptContext& context, const Args&)
{
    // Counts over all the rules together, so it shows that some rule has made a call fail, not
    // which one.
    if (context.host.Failures().FailedCalls() > 0) return Outcome::Ok();
    return Outcome::Failed("expect-failure-reached: no failure rule has made a call fail");
}

Outcome QuitCommand(ScriptContext& context, const Args&)
{
    Quit(context);
    return Outcome::Ok();
}

}  // namespace

// The two numbers in each entry are the least and most arguments. They are checked before a script
// runs, so handlers read their fixed arguments without testing the count.
void AddHostCommands(CommandTable& table)
{
    table.Add({"menu", "menu \"TEXT\"", 1, 1, Menu});
    table.Add({"expect-menu", "expect-menu \"TEXT\" enabled|disabled|absent", 2, 2, ExpectMenu});
    table.Add({"render-sound", "render-sound \"ITEM\" START DURATION CHANNELS OUT.wav", 5, 5,
               RenderSoundCommand});
    table.Add({"dump-memory", "dump-memory \"NAME\" FILE", 2, 2, DumpMemory});
    table.Add({"save", "save FILE", 1, 1, Save});
    // The least is a composition, a layer list, one stream and the file; with 64 at most, up to 61
    // streams can be named.
    table.Add({"export-keyframes", "export-keyframes \"COMP\" LAYER[,LAYER...] \"STREAM\"... FILE|-", 4, 64,
               ExportKeyframesCommand});
    table.Add({"import-keyframes", "import-keyframes \"COMP\" LAYER[,LAYER...] \"STREAM\"... FILE|-", 4, 64,
               ImportKeyframesCommand});
    table.Add({"expect-same-keyframes",
               "expect-same-keyframes \"COMP\" LAYER \"STREAM\" LAYER \"STREAM\" TOLERANCE", 6, 6,
               ExpectSameKeyframes});
    table.Add({"wait", "wait MS", 1, 1, Wait});
    table.Add({"wait-until", "wait-until MS COMMAND ARGUMENT...", 2, 64,
               [&table](ScriptContext& context, const Args& args) {
                   return WaitUntil(table, context, args, [](int ms) {
                       // Pumping between tries lets window messages and timers do the work being
                       // waited for; without it the expectation might never come to hold.
                       host::platform::PumpMessages();
                       std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                   });
               }});
    table.Add({"answer", "answer ok|yes|no|cancel", 1, 1, Answer});
    table.Add({"answer-menu", "answer-menu ID", 1, 1, AnswerMenu});
    table.Add({"expect-transcript", "expect-transcript \"TEXT\"", 1, 1, ExpectTranscript});
    table.Add({"expect-no-transcript", "expect-no-transcript \"TEXT\"", 1, 1, ExpectNoTranscript});
    table.Add({"activate", "activate \"ITEM\"", 1, 1, Activate});
    table.Add({"fail", "fail NAME[@N][=CODE]", 1, 1, Fail});
    table.Add({"expect-failure-reached", "expect-failure-reached", 0, 0, ExpectFailureReached});
    table.Add({"quit", "quit", 0, 0, QuitCommand});
    AddLayerCommands(table);
}

}  // namespace tactline
