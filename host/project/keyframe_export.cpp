/*
 * Turns the keyframes of one or more streams into clipboard text. For each request
 * FormatStreamBlock resolves composition, layer and stream, then appends a block whose frame
 * numbers come from exact arithmetic in CompFrameText. FormatKeyframeData collects these blocks
 * before it writes the header, because the header needs the source size found with the first
 * block. The output text is assigned only on success, and ExportKeyframes touches the file only
 * once the whole text exists.
 */
#include "host/project/keyframe_export.h"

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
    // The first call only measures, since a large double can take over 300 digits in fixed
    // notation. The length leaves out the terminating null, hence the extra byte below.
    int length = std::snprintf(nullptr, 0, "%.6f", value);
    if (length < 0) {
        return "0";
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.6f", value);
    return TrimDecimals(buffer.data());
}

namespace {

// One layer's block of the export: the stream line, the column row and a row per keyframe, each
// row ending with a tab. `size` receives the size of the layer's source.
bool FormatStreamBlock(const Project& project, const KeyframeExportRequest& request, std::string& out,
                       std::optional<Size>& size, std::string& error)
{
    // The lookups go from the outside in, each needing the one before, so the error names the
    // first thing that is missing.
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
    // This description grows as the lookups succeed, for example to "composition 'Main', layer 0
    // ('Title'), 'Position'", and the later messages start from it.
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
    // Both are needed: the stream holds the keyframes, while the description gives the type,
    // group, name and units that shape the block.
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

    std::vector<std::string> columns;
    size_t valueCount = 0;
    switch (info->type) {
    case StreamType::ThreeDSpatial:
    case StreamType::TwoDSpatial:
    case StreamType::ThreeD:
        // Positions are always pasted with three coordinates; a 2-D one has z = 0.
        columns = {"X " + info->units, "Y " + info->units, "Z " + info->units};
        valueCount = info->type == StreamType::TwoDSpatial ? 2 : 3;
        break;
    case StreamType::TwoD:
        columns = {"X " + info->units, "Y " + info->units};
        valueCount = 2;
        break;
    case StreamType::OneD:
        // A stream without units uses its own name as the column heading, so the column is not
        // left blank.
        columns = {info->units.empty() ? info->name : info->units};
        valueCount = 1;
        break;
    default:
        error = "cannot export keyframes: " + where + " holds no numbers that the keyframe text can carry";
        return false;
    }
    // This check comes before anything is appended, so a stream without keyframes adds no heading
    // to the output.
    if (stream->keyframes.empty()) {
        error = "cannot export keyframes: " + where + " has no keyframes";
        return false;
    }

    // The size is settled for every block, though the caller keeps only the first one for the
    // header.
    size.reset();
    if (layer.source) {
        if (const Item* source = project.FindItem(*layer.source)) {
            size = ItemSize(*source);
        }
    }
    if (!size) {
        size = comp->size;  // sound-only sources, lights, cameras and text take the composition's size
    }

    out += info->group + "\t" + info->name + "\n";
    out += "\tFrame\t";
    for (const std::string& column : columns) {
        out += column + "\t";
    }
    out += "\n";
    for (const Keyframe& key : stream->keyframes) {
        // A failure here can leave a partial block in `out`. The caller collects blocks in a local
        // string and drops it on failure.
        std::optional<std::string> frame = CompFrameText(layer, comp->frameRate, key.time);
        if (!frame) {
            error = "cannot export keyframes: " + where + ": the keyframe at " + std::to_string(key.time.value) +
                    "/" + std::to_string(key.time.scale) + " s lies beyond the frames that can be written";
            return false;
        }
        out += "\t" + *frame + "\t";
        // Columns beyond valueCount are filled with 0, so a 2-D position of 960, 540 at frame 15
        // gives the cells 15, 960, 540 and 0.
        for (size_t c = 0; c < columns.size(); ++c) {
            out += FormatKeyframeNumber(c < valueCount ? key.value[c] : 0.0) + "\t";
        }
        out += "\n";
    }
    out += "\n";
    return true;
}

}  // namespace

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
    // The code below reads the first request, so an empty span has to be turned away here.
    if (requests.empty()) {
        error = "cannot export keyframes: no stream is named";
        return false;
    }
    const bool severalLayers = requests.size() > 1;
    std::string blocks;
    std::optional<Size> headerSize;
    for (const KeyframeExportRequest& request : requests) {
        // The header carries a single frame rate, taken from the first request's composition, so
        // every block has to belong to that composition.
        if (request.composition != requests.front().composition) {
            error = "cannot export keyframes: one copy holds layers of one composition, not of items " +
                    std::to_string(requests.front().composition) + " and " + std::to_string(request.composition);
            return false;
        }
        if (severalLayers) {
            blocks += "Layer\n";
        }
        std::optional<Size> size;
        if (!FormatStreamBlock(project, request, blocks, size, error)) {
            return false;
        }
        // Only the first block sets this. A successful FormatStreamBlock always yields a size,
        // falling back to the composition's, so headerSize is set once the loop ends.
        if (!headerSize) {
            headerSize = size;
        }
    }
    // The first request has already been formatted, which proves that the item exists and is a
    // composition.
    const Composition& comp = *project.FindItem(requests.front().composition)->AsComposition();

    std::string out;
    out += "Adobe After Effects 8.0 Keyframe Data\n";
    out += "\n";
    // The rate is rounded to six places like any other number, so 30000/1001 is written as
    // 29.97003.
    out += "\tUnits Per Second\t" + FormatKeyframeNumber(ToDouble(comp.frameRate)) + "\n";
    out += "\tSource Width\t" + std::to_string(headerSize->width) + "\n";
    out += "\tSource Height\t" + std::to_string(headerSize->height) + "\n";
    out += "\tSource Pixel Aspect Ratio\t1\n";
    out += "\tComp Pixel Aspect Ratio\t1\n";
    out += "\n";
    out += blocks;
    out += "End of Keyframe Data\n";
    // The caller's text changes only here, so after a failure it still holds what it held before.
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
