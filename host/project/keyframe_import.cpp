/*
 * Keyframe clipboard text becomes stream keyframes in two stages. ParseKeyframeText knows nothing
 * of a project: its Reader walks the lines once, front to back, and fills a KeyframeText with the
 * header's rate and one block per stream line. PasteKeyframeText then picks a block for each
 * target, and PasteKeyframes checks that block's numbers against the stream and converts its
 * composition frames to layer times. Both stages build their result in a local copy and move it
 * into place at the end, so a failure leaves the caller's data as it was and sets the error text.
 */
#include "host/project/keyframe_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/project/exact.h"
#include "host/project/keyframe_export.h"

namespace host {
namespace {

// One line without its line break, numbered from 1 for messages. The view points into the text
// given to SplitLines, which must outlive it.
struct TextLine {
    int number = 0;
    std::string_view text;
};

// Accepts "\n", "\r\n" and a lone "\r" as line breaks, even mixed. A break at the very end adds no
// empty last line, and empty text gives no lines at all.
std::vector<TextLine> SplitLines(std::string_view text)
{
    std::vector<TextLine> lines;
    size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({number, text.substr(start)});
            break;
        }
        lines.push_back({number++, text.substr(start, end - start)});
        // "\r\n" is skipped as one break; taken as two it would insert an empty line, which would
        // end a block's rows early and throw off the line numbers in messages.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && (text.back() == '\t' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text)
{
    text = TrimRight(text);
    while (!text.empty() && (text.front() == '\t' || text.front() == ' ')) {
        text.remove_prefix(1);
    }
    return text;
}

bool IsBlank(std::string_view line)
{
    return Trim(line).empty();
}

// The tab alone tells header lines and rows from stream lines, "Layer" and the end line; leading
// spaces do not count as an indent.
bool IsIndented(std::string_view line)
{
    return !line.empty() && line.front() == '\t';
}

// The fields of an indented line, without the indenting tab and without the tab that ends the row.
std::vector<std::string_view> RowFields(std::string_view line)
{
    // Callers have checked IsIndented, so there is a tab to remove. "\tFrame\tX pixels\t" gives
    // "Frame" and "X pixels". Just one closing tab goes, and two tabs in a row give an empty
    // field, so columns keep their places. The result holds at least one field, which lets callers
    // read fields[0] unchecked.
    line.remove_prefix(1);
    if (!line.empty() && line.back() == '\t') {
        line.remove_suffix(1);
    }
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    return fields;
}

// The number that fills the whole field, spaces and tabs around it aside. Nothing for an empty
// field, for trailing characters as in "12px", for a value outside the range of double, or for
// "inf" and "nan", which strtod itself accepts.
std::optional<double> ParseNumber(std::string_view field)
{
    field = Trim(field);
    if (field.empty()) {
        return std::nullopt;
    }
    // strtod needs a terminating zero, which a view into the middle of a line does not have.
    const std::string text(field);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Text saved by some Windows editors starts with UTF-8's byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A cursor over the lines: at_ moves forward and does not go back. Each reading method starts at
// the current line and leaves at_ on the first line it did not use. On failure out_ keeps what was
// read so far, so the caller passes a scratch object.
class Reader {
public:
    Reader(std::string_view text, std::string_view name, KeyframeText& out)
        : lines_(SplitLines(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text)), out_(out)
    {
        out_ = KeyframeText{};
        // Set before reading starts because Fail takes the name for its messages from out_.
        out_.name = std::string(name);
    }

    bool Read(std::string& error)
    {
        SkipBlank();
        if (AtEnd()) {
            return Fail(LastLine() + 1, "the text is empty; keyframe text begins with \"Adobe After Effects <version> "
                                        "Keyframe Data\"", error);
        }
        if (!IsFirstLine(TrimRight(Current().text))) {
            return Fail(Current().number,
                        "expected \"Adobe After Effects <version> Keyframe Data\", found " + Quoted(Current().text),
                        error);
        }
        ++at_;
        return ReadHeader(error) && ReadBlocks(error);
    }

private:
    static bool IsFirstLine(std::string_view line)
    {
        constexpr std::string_view kStart = "Adobe After Effects ";
        constexpr std::string_view kEnd = " Keyframe Data";
        // The length test rejects a missing version and also guards the subtraction below. "Adobe
        // After Effects Keyframe Data" has 33 characters and passes both the start and the end
        // test, because they share a space, but 33 - 20 - 14 would wrap around.
        if (line.size() <= kStart.size() + kEnd.size() || !line.starts_with(kStart) || !line.ends_with(kEnd)) {
            return false;
        }
        std::string_view version = line.substr(kStart.size(), line.size() - kStart.size() - kEnd.size());
        return version.find_first_not_of("0123456789.") == std::string_view::npos;
    }

    // Finds the frame rate that gives the rows' frame numbers a meaning. Other header lines, such
    // as the source size, need a name and a value but are otherwise ignored. If the rate is given
    // twice, the later one counts.
    bool ReadHeader(std::string& error)
    {
        // Blank lines may come before the header's lines; the first one after them ends it.
        bool headerSeen = false;
        for (; !AtEnd(); ++at_) {
            std::string_view line = Current().text;
            if (IsBlank(line)) {
                if (headerSeen) {
                    break;
                }
                continue;
            }
            if (!IsIndented(line)) {
                break;
            }
            // Trimming first means that a name followed by nothing but tabs yields a single field
            // and is refused as a line without a value.
            std::vector<std::string_view> fields = RowFields(TrimRight(line));
            if (fields.size() < 2 || Trim(fields[0]).empty()) {
                return Fail(Current().number, "expected a header line \"<name><tab><value>\", found " + Quoted(line),
                            error);
            }
            if (Trim(fields[0]) == "Units Per Second") {
                std::optional<double> rate = ParseNumber(fields[1]);
                if (!rate || *rate <= 0.0) {
                    return Fail(Current().number,
                                "\"Units Per Second\" must be a positive number, not " + Quoted(fields[1]), error);
                }
                // The text is kept beside the number because PasteKeyframes compares it with the
                // composition's rate as the export would write it.
                out_.unitsPerSecond = std::string(Trim(fields[1]));
                out_.framesPerSecond = *rate;
            }
            headerSeen = true;
        }
        // An accepted rate has at least one character, so an empty text here means that no such
        // line was found.
        if (out_.unitsPerSecond.empty()) {
            return Fail(AtEnd() ? LastLine() + 1 : Current().number, "the header gives no \"Units Per Second\"",
                        error);
        }
        return true;
    }

    // Reads blocks up to the end line and ignores whatever follows it. Reaching the end of the
    // text first is an error, so a copy that was cut off is not pasted in part.
    bool ReadBlocks(std::string& error)
    {
        bool layerSeen = false;
        size_t layer = 0;
        while (true) {
            SkipBlank();
            if (AtEnd()) {
                return Fail(LastLine() + 1, "the text ends before \"End of Keyframe Data\"", error);
            }
            const TextLine& line = Current();
            std::string_view text = TrimRight(line.text);
            if (text == "End of Keyframe Data") {
                out_.layerCount = layerSeen ? layer + 1 : 1;
                return true;
            }
            if (IsIndented(line.text)) {
                return Fail(line.number, "expected a stream line, \"Layer\" or \"End of Keyframe Data\", found " +
                                             Quoted(line.text),
                            error);
            }
            ++at_;
            if (text == "Layer") {
                // The first "Layer" line opens layer 0 unless blocks came before it, which then
                // are layer 0 themselves. "Layer", A, B, "Layer", C puts A and B on layer 0 and C
                // on layer 1, with a layerCount of 2.
                if (layerSeen || !out_.blocks.empty()) {
                    ++layer;
                }
                layerSeen = true;
                continue;
            }
            KeyframeTextBlock block;
            block.line = line.number;
            block.layer = layer;
            block.streamLine = std::string(text);
            if (!ReadBlockBody(block, error)) {
                return false;
            }
            out_.blocks.push_back(std::move(block));
        }
    }

    // A stream line is followed either by an expression, whose lines are skipped and which just
    // marks the block, or by a column row and its keyframe rows. A blank or unindented line ends
    // the rows.
    bool ReadBlockBody(KeyframeTextBlock& block, std::string& error)
    {
        SkipBlank();
        if (!AtEnd() && TrimRight(Current().text) == "Expression Data") {
            block.expression = true;
            for (++at_; !AtEnd(); ++at_) {
                if (TrimRight(Current().text) == "End of Expression Data") {
                    ++at_;
                    return true;
                }
            }
            return Fail(LastLine() + 1, "the expression of line " + std::to_string(block.line) +
                                            " has no \"End of Expression Data\"",
                        error);
        }
        if (AtEnd() || !IsIndented(Current().text) || !Trim(Current().text).starts_with("Frame")) {
            return Fail(AtEnd() ? LastLine() + 1 : Current().number,
                        "expected the column row (\"<tab>Frame<tab>...\") of the stream " + Quoted(block.streamLine),
                        error);
        }
        // Not trimmed on the right, unlike the rows below: a slider's heading is empty, and
        // "\tFrame\t\t" must still give one heading after "Frame".
        std::vector<std::string_view> headings = RowFields(Current().text);
        for (size_t i = 1; i < headings.size(); ++i) {
            block.headings.emplace_back(Trim(headings[i]));
        }
        for (++at_; !AtEnd() && IsIndented(Current().text) && !IsBlank(Current().text); ++at_) {
            // "\t12\t960\t540\t0\t" gives frame 12 and the numbers 960, 540 and 0. "\t\t50\t" has
            // an empty first field, so its frame stays unset and 50 is a value that holds for the
            // whole stream.
            std::vector<std::string_view> fields = RowFields(TrimRight(Current().text));
            KeyframeTextRow row;
            row.line = Current().number;
            if (!Trim(fields[0]).empty()) {
                row.frame = ParseNumber(fields[0]);
                if (!row.frame) {
                    return Fail(row.line, "expected a frame number, found " + Quoted(fields[0]), error);
                }
            }
            for (size_t i = 1; i < fields.size(); ++i) {
                std::optional<double> number = ParseNumber(fields[i]);
                if (!number) {
                    // Columns are counted from 1 with the frame as column 1, so the first value is
                    // column 2.
                    return Fail(row.line, "expected a number in column " + std::to_string(i + 1) + ", found " +
                                              Quoted(fields[i]),
                                error);
                }
                row.numbers.push_back(*number);
            }
            if (row.numbers.empty()) {
                return Fail(row.line, "the row holds no value", error);
            }
            block.rows.push_back(std::move(row));
        }
        return true;
    }

    // Writes "name:line: message" and returns false, so that callers can fail in a single return
    // statement.
    bool Fail(int line, const std::string& message, std::string& error) const
    {
        error = out_.name + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    void SkipBlank()
    {
        while (!AtEnd() && IsBlank(Current().text)) {
            ++at_;
        }
    }
    bool AtEnd() const { return at_ >= lines_.size(); }
    // Valid only while AtEnd() is false; callers test that first.
    const TextLine& Current() const { return lines_[at_]; }
    int LastLine() const { return lines_.empty() ? 0 : lines_.back().number; }

    std::vector<TextLine> lines_;
    size_t at_ = 0;
    KeyframeText& out_;
};

// Layer time of composition frame `frame` (a decimal of at most six places): exact at the frame
// rate's scale or at its own when either holds it, otherwise rounded to 1/44100 s, the scale the
// plug-in writes keyframes at.
std::optional<Time> FrameToLayerTime(const Layer& layer, FrameRate rate, double frame)
{
    using namespace detail;
    // The bound keeps frame * 1e6 within 1e18, which fits the 64-bit result of llround.
    if (std::fabs(frame) > 1e12) {
        return std::nullopt;
    }
    // Counting in millionths of a frame removes the binary error of the parsed decimal: 0.1
    // becomes exactly 100000/1000000.
    const Exact frames = MakeExact(static_cast<Int128>(std::llround(frame * 1e6)), 1000000);
    // The inverse of the export's formula: layer time = (frame / rate - offset) / stretch. At 24
    // frames per second, with an offset of 2 s and a stretch of 2, frame 96 is 4 s in the
    // composition, 2 s after the offset and 1 s in the layer.
    std::optional<Exact> seconds = Multiply(frames, MakeExact(rate.den, rate.num));
    std::optional<Exact> shifted = seconds ? Subtract(*seconds, ExactOf(layer.offset)) : std::nullopt;
    std::optional<Exact> x = shifted ? Multiply(*shifted, MakeExact(layer.stretch.den, layer.stretch.num)) : std::nullopt;
    if (!x) {
        return std::nullopt;
    }
    // A whole product means that the time is a multiple of 1/rate.num. At 30000/1001, frame 1 is
    // 1001/30000 s and is stored at scale 30000.
    std::optional<Exact> atRate = Multiply(*x, MakeExact(rate.num, 1));
    if (atRate && atRate->den == 1) {
        if (std::optional<Time> t = ToTime(*x, rate.num, Rounding::Nearest)) {
            return t;
        }
    }
    // Fractions of a frame arrive here: frame 0.5 at 30 per second is 1/60 s, which scale 30
    // cannot hold but scale 60 can. If ToTime gives nothing, the rounded scale below is still
    // tried.
    if (x->den <= Int128{UINT32_MAX}) {
        if (std::optional<Time> t = ToTime(*x, static_cast<uint32_t>(x->den), Rounding::Nearest)) {
            return t;
        }
    }
    return ToTime(*x, 44100, Rounding::Nearest);
}

}  // namespace

bool ParseKeyframeText(std::string_view text, std::string_view name, KeyframeText& out, std::string& error)
{
    KeyframeText parsed;
    Reader reader(text, name, parsed);
    if (!reader.Read(error)) {
        return false;
    }
    out = std::move(parsed);
    return true;
}

// Pastes one block onto one stream, whatever stream the block was copied from; choosing a matching
// block is the caller's task. The stream is replaced after the last row has passed its checks, so
// an error in a later row leaves no earlier row behind.
bool PasteKeyframes(Project& project, ItemId composition, size_t layerIndex, const StreamAddress& address,
                    const KeyframeText& text, const KeyframeTextBlock& block, std::string& error)
{
    const std::string where = text.name + ":" + std::to_string(block.line) + ": ";
    Item* item = project.FindItem(composition);
    Composition* comp = item ? item->AsComposition() : nullptr;
    if (comp == nullptr || layerIndex >= comp->layers.size()) {
        error = where + "there is no layer " + std::to_string(layerIndex) + " of item " + std::to_string(composition) +
                " to paste onto";
        return false;
    }
    Layer& layer = comp->layers[layerIndex];
    Stream* stream = FindStream(layer, address);
    std::optional<StreamInfo> info = DescribeStream(project, *comp, layer, address);
    if (stream == nullptr || !info) {
        error = where + "the layer has no such stream to paste onto";
        return false;
    }
    const std::string target = "'" + info->name + "'";
    if (block.expression) {
        error = where + "the block of " + Quoted(block.streamLine) + " holds an expression, not keyframes";
        return false;
    }
    if (block.rows.empty()) {
        error = where + "the block of " + Quoted(block.streamLine) + " holds no rows";
        return false;
    }
    const int dimensions = Dimensions(info->type);
    const bool colour = info->type == StreamType::Color;
    // Layer references are refused by type as well, because a number from the text must not be
    // taken for a layer.
    if (dimensions == 0 || info->type == StreamType::LayerId) {
        error = where + target + " holds no numbers that keyframe text can set";
        return false;
    }
    FrameRate rate = comp->frameRate;
    // Compared as text because the header's rate is rounded: "29.97" in a 30000/1001 composition
    // must mean exactly that rate. When the texts differ, frames count at the copy's own rate, so
    // frame 24 of a "24" copy lands at 1 s, which is frame 30 of a 30 frames per second
    // composition.
    if (text.unitsPerSecond != FormatKeyframeRate(comp->frameRate)) {
        std::optional<FrameRate> written = FrameRateFromDouble(text.framesPerSecond);
        if (!written) {
            error = text.name + ": \"Units Per Second\" " + text.unitsPerSecond +
                    " is not a frame rate the host can count frames at";
            return false;
        }
        rate = *written;
    }

    // Starts from the current stream, so its existing keyframes take part in the merge unless a
    // row without a frame clears them.
    Stream pasted = *stream;
    std::vector<Keyframe> added;
    for (const KeyframeTextRow& row : block.rows) {
        const std::string at = text.name + ":" + std::to_string(row.line) + ": ";
        const size_t wanted = static_cast<size_t>(colour ? 4 : dimensions);
        // A position pasted without its z takes z = 0.
        const bool zMissing = info->type == StreamType::ThreeDSpatial && row.numbers.size() == 2;
        // Extra numbers are allowed and ignored, since the export gives a 2-D position or scale a
        // third column that the stream itself does not have.
        if (row.numbers.size() < wanted && !zMissing) {
            error = at + target + " takes " + std::to_string(wanted) + " numbers a row, the row has " +
                    std::to_string(row.numbers.size());
            return false;
        }
        StreamValue value{};
        if (colour) {
            // Rows hold alpha, red, green, blue in 0 to 255, while the stream holds red, green,
            // blue, alpha in 0 to 1. The row 255, 255, 0, 0 becomes {1, 0, 0, 1}, opaque red.
            value = {row.numbers[1] / 255.0, row.numbers[2] / 255.0, row.numbers[3] / 255.0, row.numbers[0] / 255.0};
        } else {
            for (size_t c = 0; c < static_cast<size_t>(dimensions) && c < row.numbers.size(); ++c) {
                value[c] = row.numbers[c];
            }
        }
        // Runs after the colour conversion, since the limits apply to the stored values; the
        // message scales a colour back to the number seen in the text.
        for (size_t c = 0; c < wanted; ++c) {
            if ((info->minimum && value[c] < *info->minimum) || (info->maximum && value[c] > *info->maximum)) {
                error = at + FormatKeyframeNumber(colour ? value[c] * 255.0 : value[c]) + " lies outside the range of " + target;
                return false;
            }
        }
        // A row without a frame makes the stream constant: it drops the stream's keyframes and
        // those gathered from earlier rows. It is handled before the canVary test, so a stream
        // that cannot vary still accepts a value.
        if (!row.frame) {
            pasted.value = value;
            pasted.keyframes.clear();
            added.clear();
            continue;
        }
        if (!info->canVary) {
            error = at + target + " cannot vary, so it takes no keyframes";
            return false;
        }
        std::optional<Time> t = FrameToLayerTime(layer, rate, *row.frame);
        if (!t) {
            error = at + "frame " + FormatKeyframeNumber(*row.frame) + " lies beyond the times the host can hold";
            return false;
        }
        added.push_back({*t, value});
    }
    InsertKeyframes(pasted, added);
    *stream = std::move(pasted);
    return true;
}

// Pastes onto all targets or none. Targets are handled in order on the same copy of the project,
// so a later one sees what earlier ones pasted.
bool PasteKeyframeText(Project& project, const KeyframeText& text, std::span<const KeyframeExportRequest> targets,
                       std::string& error)
{
    if (targets.empty()) {
        error = text.name + ": no stream is named to paste onto";
        return false;
    }
    Project pasted = project;
    std::vector<size_t> layers;  // the targets' layers in the order they first appear
    for (const KeyframeExportRequest& target : targets) {
        if (std::find(layers.begin(), layers.end(), target.layer) == layers.end()) {
            layers.push_back(target.layer);
        }
    }
    // A copy of one layer may go onto several layers, and its blocks are then reused for each. A
    // copy of several layers is paired with the target layers in order, so the counts must agree.
    if (text.layerCount > 1 && text.layerCount != layers.size()) {
        error = text.name + ": the copy holds " + std::to_string(text.layerCount) + " layers, and " +
                std::to_string(layers.size()) + " are named to paste onto";
        return false;
    }
    for (const KeyframeExportRequest& target : targets) {
        const KeyframeTextBlock* block = nullptr;
        // With one block and one target there is nothing to choose, so the stream lines need not
        // match. This lets a copy of one stream be pasted onto another that takes the same kind of
        // numbers.
        if (text.blocks.size() == 1 && targets.size() == 1) {
            block = &text.blocks.front();
        } else {
            const Item* item = pasted.FindItem(target.composition);
            const Composition* comp = item ? item->AsComposition() : nullptr;
            std::optional<std::string> line;
            if (comp != nullptr && target.layer < comp->layers.size()) {
                // Built by the export's own function, so a target matches a block when its stream
                // would be exported under the same line, including the effect's number and the
                // parameter's.
                line = KeyframeStreamLine(pasted, *comp, comp->layers[target.layer], target.stream);
            }
            // The target layer's position among the named layers, not its index in the
            // composition: for targets on layers 5 and then 2, layer 5 pairs with the copy's layer
            // 0 and layer 2 with its layer 1.
            const size_t place = static_cast<size_t>(std::find(layers.begin(), layers.end(), target.layer) - layers.begin());
            for (const KeyframeTextBlock& candidate : text.blocks) {
                // If several blocks fit, the first one is taken.
                if (line && candidate.streamLine == *line && (text.layerCount == 1 || candidate.layer == place)) {
                    block = &candidate;
                    break;
                }
            }
            if (block == nullptr) {
                std::string shown = line ? *line : std::string("?");
                // Tabs are shown as a backslash and a "t", so that the message stays readable on
                // one line.
                for (size_t tab = shown.find('\t'); tab != std::string::npos; tab = shown.find('\t', tab)) {
                    shown.replace(tab, 1, "\\t");
                }
                error = text.name + ": the copy has no block \"" + shown + "\"" +
                        (text.layerCount > 1 ? " for its layer " + std::to_string(place + 1) : std::string()) +
                        " to paste onto layer " + std::to_string(target.layer);
                return false;
            }
        }
        if (!PasteKeyframes(pasted, target.composition, target.layer, target.stream, text, *block, error)) {
            return false;
        }
    }
    project = std::move(pasted);
    return true;
}

}  // namespace host
