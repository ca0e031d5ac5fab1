// Export of streams' keyframes in the text format of the host's keyframe clipboard, so that they
// can be pasted into the host. The text, line by line ("\t" is a tab):
//
//   Adobe After Effects 8.0 Keyframe Data
//   (blank)
//   \tUnits Per Second\t<composition frame rate>
//   \tSource Width\t<w>
//   \tSource Height\t<h>
//   \tSource Pixel Aspect Ratio\t1
//   \tComp Pixel Aspect Ratio\t1
//   (blank)
//   Layer                            only when the copy holds several layers, before each block
//   <group>\t<stream name>           e.g. "Transform\tPosition", or the effect's and parameter's names
//   \tFrame\t<column>...\t           e.g. "X pixels\tY pixels\tZ pixels\t", "percent\t"
//   \t<frame>\t<value>...\t           one line per keyframe
//   (blank)
//   End of Keyframe Data
//
// The column row and every keyframe row end with a tab, as in the text the host puts on its
// clipboard. Details are in docs/project-format.md. Lines end with "\n"; the host reads "\r\n" as
// well.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "host/project/project.h"

namespace host {

struct KeyframeExportRequest {
    ItemId composition = 0;
    size_t layer = 0;  // index in the composition
    StreamAddress stream;
};

// A number as the export writes it: rounded to six decimal places, trailing zeros and a trailing
// point dropped ("960", "540.5", "0.333333"), never "-0".
std::string FormatKeyframeNumber(double value);

// The export text of the requested stream. Fails, with a message naming the composition, layer and
// stream, when any of them does not exist, when the stream holds no numbers (markers, colours,
// text) or when it has no keyframes.
bool FormatKeyframeData(const Project& project, const KeyframeExportRequest& request, std::string& text,
                        std::string& error);

// A copy from several layers of one composition: one block per request, in order, each starting
// with a line "Layer"; the header's source size is that of the first request's layer. With a
// single request the text is the one above. Fails as above for any request, and when there is no
// request or the requests name different compositions.
bool FormatKeyframeData(const Project& project, std::span<const KeyframeExportRequest> requests,
                        std::string& text, std::string& error);

// The same written to a file, atomically.
bool ExportKeyframes(const Project& project, std::span<const KeyframeExportRequest> requests,
                     const std::filesystem::path& path, std::string& error);

}  // namespace host
