// The changes a person makes to a composition's layers while the host runs: renaming a layer,
// deleting one and adding a new one from a project item. Each keeps the project as loading would
// have made it, so that saving and loading it again gives the same project.
#pragma once

#include <cstddef>
#include <string>

#include "host/project/project.h"

namespace host {

// The layer streams that are legal on `layer`, each at its default value, by increasing id.
std::vector<LayerStream> DefaultLayerStreams(const Layer& layer, Size compSize, std::optional<Size> sourceSize);

// Each edit names the composition by its item id and fails, changing nothing, with `error` saying
// why ("the composition has 2 layers, so no layer 5").

// Gives layer `index` a new name (empty: the host shows the source's name). A name that is not
// valid UTF-8 is refused: a project file could not hold it.
bool RenameLayer(Project& project, ItemId compId, size_t index, std::string name, std::string& error);

// Removes layer `index`; the layers below it move up one index. Effect layer inputs of the
// composition that chose the removed layer choose none (0); those that chose a layer below it
// follow that layer.
bool DeleteLayer(Project& project, ItemId compId, size_t index, std::string& error);

// Adds a layer of `source` (footage or a composition) at the top of composition `compId`, as the
// host does when a person drops an item into a composition: index 0, starting at composition time
// 0, lasting as long as its source (the composition's duration for a source without one), with
// the source's sound and pictures and every legal stream at its default. Effect layer inputs
// follow the layers they chose. Refused for a source that is not footage or a composition, and
// for a composition that is `compId` or holds it, however deeply nested.
bool AddLayer(Project& project, ItemId compId, ItemId source, std::string& error);

}  // namespace host
