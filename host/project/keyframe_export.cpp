#include "host/project/keyframe_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/project/atomic_file.h"
#include "host/project/exact.h"

namespace host {
namespace {

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Drops trailing zeros of a fixed-point text, and the point when nothing follows it.
std::string TrimDecimals(std::string text)
{
    // Only text with a point is trimmed, so the zeros of an integer such as 100 stay.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
    }
    // A tiny negative number printed as "-0.000000" has been cut down to "-0" by now.
    if (text == "-0") {
        text = "0";
    }
    return text;
}

// The composition frame of a keyframe at layer time t: (t * stretch + offset) * frame rate, exact,
// then rounded to six decimals.
std::optional<std::string> CompFrameText(const Layer& layer, FrameRate rate, Time t)
{
    using namespace detail;
    // Each step runs only if the one before it did not overflow. With t = 1/2 s, stretch 2, offset
    // 1 s and 30 frames per second, the result is (1 + 1) * 30 = frame 60.
    std::optional<Exact> stretched = Multiply(ExactOf(t), MakeExact(layer.stretch.num, layer.stretch.den));
    std::optional<Exact> compTime = stretched ? Add(*stretched, ExactOf(layer.offset)) : std::nullopt;
    std::optional<Exact> frame = compTime ? Multiply(*compTime, ExactOf(rate)) : std::nullopt;
    std::optional<int64_t> micro = frame ? ScaleAndRound(*frame, 1000000, Rounding::Nearest) : std::nullopt;
    if (!micro) {
        return std::nullopt;
    }
    // Adding 1 before negating keeps the smallest 64-bit value from overflowing: -1500000 becomes
    // 1499999, then 1500000, and is written as "-1.5".
    uint64_t magnitude = *micro < 0 ? static_cast<uint64_t>(-(*micro + 1)) + 1 : static_cast<uint64_t>(*micro);
    char text[48];
    // The fraction is padded to six digits because its leading zeros count: 1050000 must give
    // "1.050000", not "1.50000".
    std::snprintf(text, sizeof text, "%s%llu.%06llu", *micro < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1000000),
                  static_cast<unsigned long long>(magnitude % 1000000));
    return TrimDecimals(text);
}

std::string LayerTitle(const Project& project, const Layer& layer, size_t index)
{
    // The layer's own name wins. An unnamed layer borrows its source's name, and one without a
    // source shows empty quotes. The index is printed as the request gives it, counted from 0.
    std::string name = layer.name;
    if (name.empty() && layer.source) {
        if (const Item* source = project.FindItem(*layer.source)) {
            name = source->name;
        }
    }
    return "layer " + std::to_string(index) + " (" + Quoted(name) + ")";
}

}  // namespace

std::string FormatKeyframeNumber(double value)
{
    if (!std::isfinite(value)) {
        return "0";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    std::string out = text;
    if (out == "-0") {
        out = "0";
    }
    return out;
}

std::string FormatKeyframeRate(FrameRate rate)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", ToDouble(rate));
    return TrimDecimals(text);
}

namespace {

// The headings of a stream's columns and how each column is taken from a value: component
// `component` of the value times `scale`, or `fill` where the stream has no such component.
struct Column {
    std::string heading;
    int component = -1;  // -1: the column is always `fill`
    double scale = 1.0;
    double fill = 0.0;
};

// The columns the host writes for a stream: three for positions and anchor points (a 2-D one has
// z 0) and for scale (a 2-D layer's z is 100), two for other 2-D values (an effect's point), alpha,
// red, green and blue in 0 to 255 for colours, and one for a one-dimensional value, headed by its
// units (empty for a slider). Multi-dimensional headings are "X <units>" and so on, "X " without
// units. Nothing for streams that carry no numbers.
std::optional<std::vector<Column>> StreamColumns(const StreamInfo& info, const StreamAddress& address)
{
    const bool layerStream = std::holds_alternative<LayerStreamRef>(address);
    const std::string units = info.units;
    auto axis = [&](const char* name, int component, double fill = 0.0) {
        return Column{std::string(name) + " " + units, component, 1.0, fill};
    };
    switch (info.type) {
    case StreamType::ThreeDSpatial:
    case StreamType::ThreeD:
        return std::vector<Column>{axis("X", 0), axis("Y", 1), axis("Z", 2)};
    case StreamType::TwoDSpatial:
        if (layerStream) {
            return std::vector<Column>{axis("X", 0), axis("Y", 1), axis("Z", -1)};
        }
        return std::vector<Column>{axis("X", 0), axis("Y", 1)};
    case StreamType::TwoD:
        if (layerStream && std::get<LayerStreamRef>(address).id == kStreamScale) {
            return std::vector<Column>{axis("X", 0), axis("Y", 1), axis("Z", -1, 100.0)};
        }
        return std::vector<Column>{axis("X", 0), axis("Y", 1)};
    case StreamType::OneD:
        return std::vector<Column>{Column{units, 0}};
    case StreamType::Color:
        return std::vector<Column>{Column{"alpha ", 3, 255.0}, Column{"red ", 0, 255.0},
                                   Column{"green ", 1, 255.0}, Column{"blue ", 2, 255.0}};
    default:
        return std::nullopt;
    }
}

// The block's first line: the group and the stream's name for a layer stream ("Transform\tScale"),
// "Effects", the effect's kind and the parameter's name, each numbered as the host numbers them, for
// an effect parameter ("Effects\tSlider Control #1\tSlider #2": the first effect of the layer,
// whose parameter 1 follows the layer input).
std::string StreamLine(const Project& project, const Layer& layer, const StreamAddress& address,
                       const StreamInfo& info)
{
    // A tab or a line break in a name would split the line; it becomes a space.
    auto field = [](std::string text) {
        std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        return text;
    };
    if (const EffectParamRef* ref = std::get_if<EffectParamRef>(&address)) {
        const Effect& effect = layer.effects[ref->effect];
        const EffectDefinition* definition = project.effects.FindByKey(effect.key);
        const std::string kind = definition ? definition->name : effect.name;
        return "Effects\t" + field(kind) + " #" + std::to_string(ref->effect + 1) + "\t" + field(info.name) + " #" +
               std::to_string(ref->param + 1);
    }
    return field(info.group) + "\t" + field(info.name);
}

std::string ValueRow(const std::vector<Column>& columns, const StreamValue& value)
{
    std::string row;
    for (const Column& column : columns) {
        const double number = column.component < 0 ? column.fill : value[static_cast<size_t>(column.component)] * column.scale;
        row += FormatKeyframeNumber(number) + "\t";
    }
    return row;
}

// One stream's block of the export: the stream line, the column row and a row per keyframe, each
// row ending with a tab, then a blank line. A stream without keyframes has one row with an empty
// frame holding its value. `size` receives the size of the layer's source.
bool FormatStreamBlock(const Project& project, const KeyframeExportRequest& request, std::string& out,
                       std::optional<Size>& size, std::string& error)
{
    const Item* item = project.FindItem(request.composition);
    if (item == nullptr) {
        error = "cannot export keyframes: there is no item " + std::to_string(request.composition);
        return false;
    }
    const Composition* comp = item->AsComposition();
    if (comp == nullptr) {
        error = "cannot export keyframes: item " + std::to_string(request.composition) + " (" +
                Quoted(item->name) + ") is not a composition";
        return false;
    }
    std::string where = "composition " + Quoted(item->name);
    if (request.layer >= comp->layers.size()) {
        error = "cannot export keyframes: " + where + " has no layer " + std::to_string(request.layer) + " (it has " +
                std::to_string(comp->layers.size()) + ")";
        return false;
    }
    const Layer& layer = comp->layers[request.layer];
    where += ", " + LayerTitle(project, layer, request.layer);
    const Stream* stream = FindStream(layer, request.stream);
    std::optional<StreamInfo> info = DescribeStream(project, *comp, layer, request.stream);
    if (stream == nullptr || !info) {
        if (const LayerStreamRef* ref = std::get_if<LayerStreamRef>(&request.stream)) {
            error = "cannot export keyframes: " + where + " has no stream " + std::to_string(ref->id);
        } else {
            const EffectParamRef& param = std::get<EffectParamRef>(request.stream);
            error = "cannot export keyframes: " + where + " has no parameter " + std::to_string(param.param) +
                    " of effect " + std::to_string(param.effect);
        }
        return false;
    }
    where += ", " + Quoted(info->name);

    std::optional<std::vector<Column>> columns = StreamColumns(*info, request.stream);
    if (!columns) {
        error = "cannot export keyframes: " + where + " holds no numbers that the keyframe text can carry";
        return false;
    }

    size.reset();
    if (layer.source) {
        if (const Item* source = project.FindItem(*layer.source)) {
            size = ItemSize(*source);
        }
    }
    if (!size) {
        size = comp->size;  // sound-only sources, lights, cameras and text take the composition's size
    }

    std::string block = StreamLine(project, layer, request.stream, *info) + "\n";
    block += "\tFrame\t";
    for (const Column& column : *columns) {
        block += column.heading + "\t";
    }
    block += "\n";
    if (stream->keyframes.empty()) {
        block += "\t\t" + ValueRow(*columns, stream->value) + "\n";
    }
    for (const Keyframe& key : stream->keyframes) {
        std::optional<std::string> frame = CompFrameText(layer, comp->frameRate, key.time);
        if (!frame) {
            error = "cannot export keyframes: " + where + ": the keyframe at " + std::to_string(key.time.value) +
                    "/" + std::to_string(key.time.scale) + " s lies beyond the frames that can be written";
            return false;
        }
        block += "\t" + *frame + "\t" + ValueRow(*columns, key.value) + "\n";
    }
    out += block + "\n";
    return true;
}

}  // namespace

std::optional<std::string> KeyframeStreamLine(const Project& project, const Composition& comp,
                                              const Layer& layer, const StreamAddress& stream)
{
    std::optional<StreamInfo> info = DescribeStream(project, comp, layer, stream);
    if (!info) {
        return std::nullopt;
    }
    return StreamLine(project, layer, stream, *info);
}

bool FormatKeyframeData(const Project& project, const KeyframeExportRequest& request, std::string& text,
                        std::string& error)
{
    // The single request is viewed as a span of one, so both forms share one path and no "Layer"
    // line is written.
    return FormatKeyframeData(project, std::span<const KeyframeExportRequest>(&request, 1), text, error);
}

bool FormatKeyframeData(const Project& project, std::span<const KeyframeExportRequest> requests,
                        std::string& text, std::string& error)
{
    if (requests.empty()) {
        error = "cannot export keyframes: no stream is named";
        return false;
    }
    bool severalLayers = false;
    for (const KeyframeExportRequest& request : requests) {
        severalLayers = severalLayers || request.layer != requests.front().layer;
    }
    std::string blocks;
    std::optional<Size> headerSize;
    for (size_t i = 0; i < requests.size(); ++i) {
        const KeyframeExportRequest& request = requests[i];
        if (request.composition != requests.front().composition) {
            error = "cannot export keyframes: one copy holds layers of one composition, not of items " +
                    std::to_string(requests.front().composition) + " and " + std::to_string(request.composition);
            return false;
        }
        // Each layer's streams follow one "Layer" line; streams of one layer share it.
        if (severalLayers && (i == 0 || requests[i - 1].layer != request.layer)) {
            blocks += "Layer\n";
        }
        std::optional<Size> size;
        if (!FormatStreamBlock(project, request, blocks, size, error)) {
            return false;
        }
        if (!headerSize) {
            headerSize = size;
        }
    }
    const Composition& comp = *project.FindItem(requests.front().composition)->AsComposition();

    std::string out;
    out += "Adobe After Effects 8.0 Keyframe Data\n";
    out += "\n";
    out += "\tUnits Per Second\t" + FormatKeyframeRate(comp.frameRate) + "\n";
    out += "\tSource Width\t" + std::to_string(headerSize->width) + "\n";
    out += "\tSource Height\t" + std::to_string(headerSize->height) + "\n";
    out += "\tSource Pixel Aspect Ratio\t1\n";
    out += "\tComp Pixel Aspect Ratio\t1\n";
    out += "\n";
    out += blocks;
    out += "\n";
    out += "End of Keyframe Data\n";
    text = std::move(out);
    return true;
}

bool ExportKeyframes(const Project& project, std::span<const KeyframeExportRequest> requests,
                     const std::filesystem::path& path, std::string& error)
{
    std::string text;
    if (!FormatKeyframeData(project, requests, text, error)) {
        return false;
    }
    return WriteFileAtomically(path, text, error);
}

}  // namespace host
