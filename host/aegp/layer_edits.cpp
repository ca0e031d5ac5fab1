// The host's side of a person's layer edits: the project changes, and every record that names a
// layer of the composition follows its layer.
#include "host/aegp/host_state.h"
#include "host/project/layer_edit.h"

namespace host::aegp {

bool Host::RenameLayer(ItemId comp, size_t index, std::string name, std::string& error)
{
    std::lock_guard lock(state_->mutex);
    return host::RenameLayer(state_->project, comp, index, std::move(name), error);
}

bool Host::DeleteLayer(ItemId comp, size_t index, std::string& error)
{
    std::lock_guard lock(state_->mutex);
    if (!host::DeleteLayer(state_->project, comp, index, error)) return false;
    state_->MoveLayers(comp, [index](size_t i) { return i == index ? kGoneLayer : i > index ? i - 1 : i; });
    return true;
}

bool Host::AddLayer(ItemId comp, ItemId source, std::string& error)
{
    std::lock_guard lock(state_->mutex);
    if (!host::AddLayer(state_->project, comp, source, error)) return false;
    state_->MoveLayers(comp, [](size_t i) { return i + 1; });
    return true;
}

}  // namespace host::aegp
