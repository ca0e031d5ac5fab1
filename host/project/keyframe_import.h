// Reading the host's keyframe clipboard text (the form keyframe_export.h writes, and the forms of
// the host's own copies and of tools that write it) and pasting a block of it onto a stream.
//
// The reader takes lines ending in "\n", "\r\n" or "\r". It wants the line "Adobe After Effects
// <version> Keyframe Data" first, then the header's tab-indented "<name>\t<value>" lines, of which
// "Units Per Second" must be there, then blocks, and the line "End of Keyframe Data". A block is a
// stream line ("Transform\tPosition", "Effects\tSlider Control #1\tSlider #2", "Anchor Point"),
// a column row beginning with "Frame" and tab-indented rows of a frame (empty for a stream's static
// value) and numbers; a line "Layer" starts the blocks of the copy's next layer, and a block whose
// stream line is followed by "Expression Data" carries an expression up to "End of Expression
// Data", which is kept apart and cannot be pasted. Blank lines and trailing tabs do not matter.
// Anything else is refused with a message naming the text, the line and what was expected.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/project/keyframe_export.h"
#include "host/project/project.h"

namespace host {

struct KeyframeTextRow {
    int line = 0;                 // 1-based, for messages
    std::optional<double> frame;  // none: the row is the stream's static value
    std::vector<double> numbers;
};

struct KeyframeTextBlock {
    int line = 0;                         // the stream line's number
    size_t layer = 0;                     // which of the copy's layers (0 when there is no "Layer")
    std::string streamLine;               // as written, trailing tabs dropped
    std::vector<std::string> headings;    // the column headings after "Frame", trimmed
    std::vector<KeyframeTextRow> rows;
    bool expression = false;              // an expression block: no rows
};

struct KeyframeText {
    std::string name;                 // the text's name in messages (a file, "standard input")
    std::string unitsPerSecond;       // as written
    double framesPerSecond = 0.0;
    std::vector<KeyframeTextBlock> blocks;
    size_t layerCount = 1;
};

// Reads the whole text; on failure `error` is "<name>:<line>: <problem>".
bool ParseKeyframeText(std::string_view text, std::string_view name, KeyframeText& out, std::string& error);

// Puts a block onto a stream of layer `layer` of composition `composition`, as pasting does: each
// row with a frame becomes a keyframe at that composition frame (converted to the layer's time and
// rounded to 1/44100 s unless exact; a keyframe at the same instant is replaced, others stay), and
// a row without a frame sets the static value and removes the stream's keyframes. Frames are
// counted at the composition's own rate when "Units Per Second" is that rate as the export writes
// it, at the written rate otherwise. Values are read in the columns the export writes (alpha, red,
// green, blue in 0 to 255 for colours; the first two of a position's three numbers on a 2-D layer). Fails,
// leaving the stream as it was, with a message naming the line, when the stream cannot vary, a row
// has too few numbers, a value lies outside the stream's limits, a time cannot be expressed, or the
// block is an expression.
bool PasteKeyframes(Project& project, ItemId composition, size_t layer, const StreamAddress& stream,
                    const KeyframeText& text, const KeyframeTextBlock& block, std::string& error);

// Pastes a whole copy onto target streams of one composition, as pasting onto chosen streams does.
// A copy of one block goes onto a single target whatever its stream. Otherwise each target takes
// the block whose stream line is the target's (KeyframeStreamLine), from the copy's layer at the
// same place among the targets' layers as the target's layer (from the copy's only layer when it has
// one). All or nothing: on failure, with a message naming the text and the line or the stream
// that has no block, the project is as it was.
bool PasteKeyframeText(Project& project, const KeyframeText& text, std::span<const KeyframeExportRequest> targets,
                       std::string& error);

}  // namespace host
