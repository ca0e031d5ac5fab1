// Export of streams' keyframes in the text the host puts on its keyframe clipboard, so that they
// can be pasted into the host and read by the tools that read the host's copies. The text, line by
// line ("\t" is a tab):
//
//   Adobe After Effects 8.0 Keyframe Data
//   (blank)
//   \tUnits Per Second\t<composition frame rate, at most three decimals>
//   \tSource Width\t<w>
//   \tSource Height\t<h>
//   \tSource Pixel Aspect Ratio\t1
//   \tComp Pixel Aspect Ratio\t1
//   (blank)
//   then for each stream:
//   Layer                            when the copy holds several layers, before each layer's streams
//   <stream line>                    "Transform\tPosition", "Effects\tSlider Control #1\tSlider #2"
//   \tFrame\t<column>...\t           "X pixels\tY pixels\tZ pixels\t", "percent\t", "\t" (a slider)
//   \t<frame>\t<value>...\t           one row per keyframe; one row with an empty frame without
//   (blank)
//   (blank)
//   End of Keyframe Data
//
// The column row and every row end with a tab and lines end with "\n", as in the host's copies.
// Numbers have six significant digits ("117.605", "1e-07"), frames six decimals at most. Details
// are in docs/project-format.md.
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

// A value as the export writes it: six significant digits, as C's "%g" gives them ("960",
// "0.333333", "676.252", "1e-07"), never "-0"; 0 for what is not finite.
std::string FormatKeyframeNumber(double value);
// A frame rate as "Units Per Second" gives it: rounded to three decimals, trailing zeros dropped
// ("30", "29.97", "23.976", "59.94").
std::string FormatKeyframeRate(FrameRate rate);

// The line that starts a stream's block: "Transform\tPosition", or "Effects\t<effect kind> #<n>\t
// <parameter name> #<m>" with the effect's place on the layer and the parameter's index, both from 1
// (the layer input is parameter 1). Nothing when the layer has no such stream.
std::optional<std::string> KeyframeStreamLine(const Project& project, const Composition& comp,
                                              const Layer& layer, const StreamAddress& stream);

// The export text of the requested stream. Fails, with a message naming the composition, layer and
// stream, when any of them does not exist or when the stream holds no numbers (markers, text,
// layer inputs).
bool FormatKeyframeData(const Project& project, const KeyframeExportRequest& request, std::string& text,
                        std::string& error);

// A copy of several streams of one composition: one block per request, in order; when the requests
// name more than one layer, each run of requests on one layer starts with a line "Layer". The
// header's source size is that of the first request's layer. Fails as above for any request, and
// when there is no request or the requests name different compositions.
bool FormatKeyframeData(const Project& project, std::span<const KeyframeExportRequest> requests,
                        std::string& text, std::string& error);

// The same written to a file, atomically.
bool ExportKeyframes(const Project& project, std::span<const KeyframeExportRequest> requests,
                     const std::filesystem::path& path, std::string& error);

}  // namespace host
