// Writing a project file. Everything the model holds is written; a value is left out only where the
// loader would give the same value back (defaults), so that loading a saved file yields an equal
// project.

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "host/project/atomic_file.h"
#include "host/project/json_values.h"
#include "host/project/project_file.h"

namespace host {
namespace {

using Json = nlohmann::ordered_json;

// Whole numbers are written as integers (100, not 100.0); others as the shortest decimal that reads
// back as the same double.
Json NumberJson(double number)
{
    // The bound is 2^53. Whole doubles below it convert to int64_t without loss, so 100.0 becomes
    // 100, while 0.5, larger numbers, infinities and NaN go on as doubles.
    if (number == std::floor(number) && std::fabs(number) < 9007199254740992.0) {
        return static_cast<int64_t>(number);
    }
    return number;
}

// Seconds where that reads back as the same value and scale, {"value", "scale"} otherwise; a
// keyframe's time, of which a project may hold millions, as the shorter [value, scale].
Json TimeJson(Time t, bool pair = false)
{
    // A time at scale 1 needs no trial conversion: {7, 1} is written as 7.
    if (t.scale == 1) {
        return t.value;
    }
    double seconds = ToSeconds(t);
    // The number is converted back and used only if it gives this very time. Seconds alone do not
    // carry the scale: 1/2 and 2/4 are both 0.5.
    if (detail::TimeFromSecondsNumber(seconds) == std::optional<Time>(t)) {
        return seconds;
    }
    if (pair) {
        return Json::array({t.value, t.scale});
    }
    return Json{{"value", t.value}, {"scale", t.scale}};
}

// A whole rate is a bare integer, and another is a decimal only if FrameRateFromDouble recovers
// the same fraction from it. 30000/1001 passes, since 29.97... is recognised as 30 * 1000 / 1001;
// 1/3 is not recovered from 0.333... and is written as {"num": 1, "den": 3}.
Json FrameRateJson(FrameRate rate)
{
    if (rate.den == 1) {
        return rate.num;
    }
    double fps = ToDouble(rate);
    if (FrameRateFromDouble(fps) == std::optional<FrameRate>(rate)) {
        return fps;
    }
    return Json{{"num", rate.num}, {"den", rate.den}};
}

// Works as FrameRateJson does, but with RatioFromNumber as the trial conversion, so the decimal is
// used only where it leads back to the same ratio.
Json RatioJson(Ratio ratio)
{
    if (ratio.den == 1) {
        return ratio.num;
    }
    double number = static_cast<double>(ratio.num) / static_cast<double>(ratio.den);
    if (detail::RatioFromNumber(number) == std::optional<Ratio>(ratio)) {
        return number;
    }
    return Json{{"num", ratio.num}, {"den", ratio.den}};
}

// One dimension gives a bare number, more give an array of the first `dims` components: {100, 540,
// 0, 0} with two dimensions becomes [100, 540]. The components left out are 0 by the rule of
// StreamValue. Callers pass at least 1.
Json ValueJson(const StreamValue& value, int dims)
{
    if (dims == 1) {
        return NumberJson(value[0]);
    }
    Json array = Json::array();
    for (int i = 0; i < dims; ++i) {
        array.push_back(NumberJson(value[static_cast<size_t>(i)]));
    }
    return array;
}

// The "value" and "keyframes" of a stream, or nothing when both are the defaults.
void AddStreamContent(Json& entry, const Stream& stream, const StreamInfo& info, const StreamValue& defaults)
{
    int dims = Dimensions(info.type);
    // Such a stream has nothing to write. The entry keeps only the id or index its caller put in,
    // and by that the caller knows to drop it.
    if (dims == 0) {
        return;
    }
    // The static value is compared and written even when there are keyframes. ValueAt ignores it
    // then, but two streams are equal only if it matches too.
    if (stream.value != defaults) {
        entry["value"] = ValueJson(stream.value, dims);
    }
    if (!stream.keyframes.empty()) {
        Json keys = Json::array();
        for (const Keyframe& key : stream.keyframes) {
            // Each keyframe is a [time, value] pair: the value 50 at {3, 1} becomes [3, 50]. Only
            // a time that no plain number can restore takes the nested [value, scale] form.
            keys.push_back(Json::array({TimeJson(key.time, true), ValueJson(key.value, dims)}));
        }
        entry["keyframes"] = std::move(keys);
    }
}

// These words are part of the file format, so changing one changes what saved files contain. The
// switch has no default label, which lets a compiler warn when a new enumerator has no case; a
// value outside the cases gives "?".
const char* ParamTypeText(ParamType type)
{
    switch (type) {
    case ParamType::Layer: return "layer";
    case ParamType::Slider: return "slider";
    case ParamType::FixedSlider: return "fixedSlider";
    case ParamType::Angle: return "angle";
    case ParamType::CheckBox: return "checkbox";
    case ParamType::Color: return "color";
    case ParamType::Point: return "point";
    case ParamType::Popup: return "popup";
    case ParamType::GroupStart: return "groupStart";
    case ParamType::GroupEnd: return "groupEnd";
    }
    return "?";
}

const char* LayerTypeText(LayerType type)
{
    switch (type) {
    case LayerType::AudioVideo: return "av";
    case LayerType::Light: return "light";
    case LayerType::Camera: return "camera";
    case LayerType::Text: return "text";
    }
    return "?";
}

const char* TimeDisplayText(TimeDisplay display)
{
    switch (display) {
    case TimeDisplay::DropFrameTimecode: return "dropFrame";
    case TimeDisplay::NonDropTimecode: return "nonDrop";
    case TimeDisplay::Frames: return "frames";
    }
    return "?";
}

// Parameters are written from index 1 on, as in EffectJson, so the entry at position 0 of "params"
// describes parameter 1. An attribute equal to what its type implies is left out.
Json EffectDefinitionJson(const EffectDefinition& effect)
{
    Json params = Json::array();
    // A stack of the names of the groups still open, the innermost last.
    std::vector<std::string> openGroups;
    for (size_t i = 1; i < effect.params.size(); ++i) {
        const ParamDefinition& param = effect.params[i];
        Json entry{{"type", ParamTypeText(param.type)}};
        // Decided before the stack changes below. A GroupEnd named like the innermost open group
        // leaves its name out: after GroupStart "Glow", a GroupEnd "Glow" is written as just its
        // type. One with another name, or with no group open, keeps its name.
        bool closesNamesake = param.type == ParamType::GroupEnd && !openGroups.empty() &&
                              openGroups.back() == param.name;
        if (!closesNamesake) {
            entry["name"] = param.name;
        }
        if (param.type == ParamType::GroupStart) {
            openGroups.push_back(param.name);
        } else if (param.type == ParamType::GroupEnd && !openGroups.empty()) {
            // Any end closes the innermost group, whether or not the names match, so that the
            // outer groups pair up with the ends that follow.
            openGroups.pop_back();
        }
        int dims = Dimensions(StreamTypeOf(param.type));
        // The comparison is with the default of the parameter's type, so a missing "default"
        // stands for that one.
        if (dims > 0 && param.defaultValue != DefaultParamValue(param.type)) {
            entry["default"] = ValueJson(param.defaultValue, dims);
        }
        if (param.canVary != DefaultCanVary(param.type)) {
            entry["canVary"] = param.canVary;
        }
        // This tests whether a limit is present, not its value, so a minimum of 0 is still
        // written.
        if (param.minimum) {
            entry["min"] = NumberJson(*param.minimum);
        }
        if (param.maximum) {
            entry["max"] = NumberJson(*param.maximum);
        }
        if (!param.units.empty()) {
            entry["units"] = param.units;
        }
        if (!param.choices.empty()) {
            entry["choices"] = param.choices;
        }
        params.push_back(std::move(entry));
    }
    return Json{{"matchName", effect.matchName}, {"name", effect.name}, {"params", std::move(params)}};
}

// Turns the model into one JSON tree, going from the project to its items, their layers, and the
// streams and effects of those. It only reads the model. It keeps a reference to the project,
// which must outlive it, and a copy of the folder that sound file paths are made relative to.
class Saver {
public:
    Saver(const Project& project, std::filesystem::path folder)
        : project_(project), folder_(std::move(folder))
    {
    }

    Json ProjectJson() const
    {
        // The ordered JSON type keeps keys in the order they are added, so the order of the
        // assignments in this class is the order of the keys in the file.
        Json root{{"format", kProjectFormat}, {"version", kProjectVersion}};
        if (project_.activeItem) {
            root["activeItem"] = *project_.activeItem;
        }
        Json effects = Json::array();
        for (const EffectDefinition& effect : project_.effects.effects) {
            // Built-in definitions are not written, yet effects that use them still name them by
            // matchName in EffectJson.
            if (!effect.builtIn) {
                effects.push_back(EffectDefinitionJson(effect));
            }
        }
        if (!effects.empty()) {
            root["effects"] = std::move(effects);
        }
        Json items = Json::array();
        for (const Item& item : project_.items) {
            // The root folder gets no entry of its own. Items directly inside it have no "parent"
            // key, so a missing parent stands for the root.
            if (item.id != kRootFolderId) {
                items.push_back(ItemJson(item));
            }
        }
        root["items"] = std::move(items);
        return root;
    }

private:
    Json ItemJson(const Item& item) const
    {
        Json entry{{"id", item.id}};
        // Whatever is neither a composition nor footage is written as a folder, so a new kind of
        // item needs its own case here.
        entry["type"] = item.AsComposition() ? "composition" : (item.AsFootage() ? "footage" : "folder");
        entry["name"] = item.name;
        if (item.parent != kRootFolderId) {
            entry["parent"] = item.parent;
        }
        if (const Footage* footage = item.AsFootage()) {
            if (!footage->soundFile.empty()) {
                entry["file"] = FileText(footage->soundFile);
            }
            if (footage->size) {
                entry["width"] = footage->size->width;
                entry["height"] = footage->size->height;
            }
            if (footage->solidColor) {
                entry["color"] = Json::array();
                for (double c : *footage->solidColor) {
                    entry["color"].push_back(NumberJson(c));
                }
            }
            if (footage->soundFormat) {
                // What was measured of the sound file, so that the project opens without it.
                Json sound = Json::object();
                if (footage->soundLength) {
                    sound["length"] = TimeJson(*footage->soundLength, true);
                }
                sound["rate"] = footage->soundFormat->rate;
                sound["channels"] = footage->soundFormat->channels;
                entry["sound"] = std::move(sound);
            }
            if (footage->duration) {
                entry["duration"] = TimeJson(*footage->duration);
            }
        } else if (const Composition* comp = item.AsComposition()) {
            entry["width"] = comp->size.width;
            entry["height"] = comp->size.height;
            entry["frameRate"] = FrameRateJson(comp->frameRate);
            entry["duration"] = TimeJson(comp->duration);
            entry["currentTime"] = TimeJson(comp->currentTime);
            entry["timeDisplay"] = TimeDisplayText(comp->timeDisplay);
            Json layers = Json::array();
            for (const Layer& layer : comp->layers) {
                layers.push_back(LayerJson(*comp, layer));
            }
            entry["layers"] = std::move(layers);
        }
        return entry;
    }

    // Inside the project's folder: relative to it; elsewhere: absolute.
    std::string FileText(const std::filesystem::path& file) const
    {
        // The path is worked out from the text alone, without touching the disk, so the file need
        // not exist and links are not followed. With the folder /p, /p/snd/a.wav gives snd/a.wav,
        // while /q/a.wav gives ../q/a.wav, whose first part is "..", and is written in full. The
        // result is empty when no relative path can be formed.
        std::filesystem::path relative = file.lexically_relative(folder_);
        if (!relative.empty() && *relative.begin() != "..") {
            return relative.generic_string();
        }
        return file.generic_string();
    }

    Json LayerJson(const Composition& comp, const Layer& layer) const
    {
        Json entry = Json::object();
        if (!layer.name.empty()) {
            entry["name"] = layer.name;
        }
        if (layer.type != LayerType::AudioVideo) {
            entry["type"] = LayerTypeText(layer.type);
        }
        // The id is written whether or not the item is found; the item itself serves only to get
        // the source's size for the stream defaults.
        const Item* source = layer.source ? project_.FindItem(*layer.source) : nullptr;
        if (layer.source) {
            entry["source"] = *layer.source;
        }
        if (layer.type == LayerType::AudioVideo) {
            entry["hasAudio"] = layer.hasAudio;
            entry["hasVideo"] = layer.hasVideo;
        }
        if (layer.threeD && layer.type != LayerType::Light && layer.type != LayerType::Camera) {
            entry["threeD"] = true;
        }
        entry["inPoint"] = TimeJson(layer.inPoint);
        entry["duration"] = TimeJson(layer.duration);
        entry["offset"] = TimeJson(layer.offset);
        if (layer.stretch != Ratio{1, 1}) {
            entry["stretch"] = RatioJson(layer.stretch);
        }

        // LayerStreamInfo is given the composition's size and the source's to describe a stream,
        // including the default it is compared with. The source's size is empty when there is no
        // source item.
        std::optional<Size> sourceSize = source ? ItemSize(*source) : std::nullopt;
        Json streams = Json::array();
        for (const LayerStream& ls : layer.streams) {
            StreamInfo info = LayerStreamInfo(layer, ls.id, comp.size, sourceSize);
            Json stream{{"id", ls.id}};
            AddStreamContent(stream, ls.stream, info, info.defaultValue);
            // The id is always there, so a size of 1 means that value and keyframes are the
            // defaults and the stream can go. Each stream kept carries its id, so gaps do no harm.
            if (stream.size() > 1) {
                streams.push_back(std::move(stream));
            }
        }
        if (!streams.empty()) {
            entry["streams"] = std::move(streams);
        }

        Json effects = Json::array();
        // Effects are written even when all their parameters have default values, because the list
        // itself, with its order, is part of the layer.
        for (const Effect& effect : layer.effects) {
            effects.push_back(EffectJson(effect));
        }
        if (!effects.empty()) {
            entry["effects"] = std::move(effects);
        }
        return entry;
    }

    // The effect's key is looked up in the project's definitions, and the definition's matchName
    // is what the file holds. A missing "name" stands for the definition's own name.
    Json EffectJson(const Effect& effect) const
    {
        const EffectDefinition* definition = project_.effects.FindByKey(effect.key);
        Json entry{{"effect", definition ? definition->matchName : std::string()}};
        if (definition && effect.name != definition->name) {
            entry["name"] = effect.name;
        }
        Json params = Json::array();
        // The check of `definition` comes first because the later conditions dereference it. The
        // loop stops at the shorter of the two lists, so each value has a definition to be
        // compared with.
        for (size_t i = 1; definition && i < effect.params.size() && i < definition->params.size(); ++i) {
            const ParamDefinition& param = definition->params[i];
            // The index is written out because unchanged parameters are skipped: if only parameter
            // 3 differs, the list holds one entry with "index" 3.
            Json stream{{"index", i}};
            AddStreamContent(stream, effect.params[i], ParamStreamInfo(param, effect.name), param.defaultValue);
            if (stream.size() > 1) {
                params.push_back(std::move(stream));
            }
        }
        if (!params.empty()) {
            entry["params"] = std::move(params);
        }
        return entry;
    }

    const Project& project_;
    std::filesystem::path folder_;
};

// The JSON pointer of the first text (a key or a string) in `json` that is not valid UTF-8, which
// the JSON writer cannot write, with that text.
bool FindInvalidText(const Json& json, const std::string& pointer, std::string& place, std::string& text)
{
    if (json.is_string()) {
        // Taken by reference, so no text is copied unless it turns out to be invalid.
        const std::string& value = json.get_ref<const std::string&>();
        if (!detail::IsValidUtf8(value)) {
            place = pointer.empty() ? "(top level)" : pointer;
            text = value;
            return true;
        }
        return false;
    }
    if (json.is_object()) {
        for (const auto& [key, member] : json.items()) {
            // For a bad key the place is the object that holds it, since the key itself could not
            // be shown in the pointer; the key is returned as the text.
            if (!detail::IsValidUtf8(key)) {
                place = pointer.empty() ? "(top level)" : pointer;
                text = key;
                return true;
            }
            // The pointer grows by one step a level, so the name of the first item is reported as
            // /items/0/name.
            if (FindInvalidText(member, pointer + "/" + key, place, text)) {
                return true;
            }
        }
    } else if (json.is_array()) {
        for (size_t i = 0; i < json.size(); ++i) {
            if (FindInvalidText(json[i], pointer + "/" + std::to_string(i), place, text)) {
                return true;
            }
        }
    }
    return false;
}

// Looks through nested arrays to any depth: [[1, 2], [3]] gives false, [1, [{}]] gives true.
// WriteJson uses it to choose between one line and several.
bool HoldsObject(const Json& value)
{
    return value.is_object() ||
           (value.is_array() && std::any_of(value.begin(), value.end(), [](const Json& v) { return HoldsObject(v); }));
}

void Indent(int depth, std::string& out) { out.append(static_cast<size_t>(2 * depth), ' '); }

// A value without objects inside on one line: [[7, 44100], [0.5, 100]].
void WriteInline(const Json& value, std::string& out)
{
    // Takes numbers, strings and the like, and also an empty object, which becomes {}.
    if (!value.is_array()) {
        out += value.dump();
        return;
    }
    out += "[";
    for (size_t i = 0; i < value.size(); ++i) {
        out += i > 0 ? ", " : "";
        WriteInline(value[i], out);
    }
    out += "]";
}

// Objects one member a line, indented by two spaces a level; an array without objects inside on
// one line ([100, 540]), or, when its elements are arrays themselves (keyframes), one element a
// line. A keyframe thus takes one short line however deep it lies.
void WriteJson(const Json& value, int depth, std::string& out)
{
    // An empty object falls through to WriteInline instead of being opened and closed on two
    // lines.
    if (value.is_object() && !value.empty()) {
        out += "{\n";
        // Counts the members still to come, because the loop has no index to tell the last one,
        // which must have no comma after it.
        size_t left = value.size();
        for (const auto& [key, member] : value.items()) {
            Indent(depth + 1, out);
            // Dumping the key as a JSON string adds the quotes and any escapes it needs.
            out += Json(key).dump() + ": ";
            WriteJson(member, depth + 1, out);
            out += --left > 0 ? ",\n" : "\n";
        }
        Indent(depth, out);
        out += "}";
        return;
    }
    const bool rows =
        value.is_array() && std::any_of(value.begin(), value.end(), [](const Json& v) { return v.is_array(); });
    if (value.is_array() && (rows || HoldsObject(value))) {
        out += "[\n";
        for (size_t i = 0; i < value.size(); ++i) {
            Indent(depth + 1, out);
            // A row without objects must not go back through WriteJson: [[7, 44100], [0.5, 100]]
            // has arrays as elements itself and would be split over several lines.
            if (HoldsObject(value[i])) {
                WriteJson(value[i], depth + 1, out);
            } else {
                WriteInline(value[i], out);
            }
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        Indent(depth, out);
        out += "]";
        return;
    }
    WriteInline(value, out);
}

std::string FileTextOf(const Json& json)
{
    std::string text;
    WriteJson(json, 0, text);
    return text + "\n";
}

}  // namespace

// Gives the text SaveProject would write, without its checks and without touching a file. Texts in
// the project must be valid UTF-8, as the JSON writer throws on others. The path only supplies the
// folder for relative file names.
std::string ProjectToText(const Project& project, const std::filesystem::path& path)
{
    return FileTextOf(Saver(project, detail::ProjectFolder(path)).ProjectJson());
}

bool SaveProject(const Project& project, const std::filesystem::path& path, std::string& error,
                 const ProjectLimits& limits)
{
    // The whole text is built and checked in memory first, so a refusal below returns before
    // anything is written.
    const Json json = Saver(project, detail::ProjectFolder(path)).ProjectJson();
    std::string place;
    std::string invalid;
    // This has to come before FileTextOf, whose JSON writer would throw on such text instead of
    // giving an error that names the place.
    if (FindInvalidText(json, "", place, invalid)) {
        error = "cannot save '" + path.string() + "': " + place + ": the text \"" + detail::EscapedBytes(invalid) +
                "\" is not valid UTF-8, which a project file cannot hold";
        return false;
    }
    const std::string text = FileTextOf(json);
    std::string why;
    // The limits are tested on the finished text, exactly as it would be written.
    if (!FitsProjectLimits(text, limits, why)) {
        error = "cannot save '" + path.string() + "': " + why +
                ", so it could not be opened again; the file was left as it was";
        return false;
    }
    return WriteFileAtomically(path, text, error);
}

}  // namespace host
