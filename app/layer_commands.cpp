// Script commands that change a composition's layers as a person would in the host between two
// plug-in actions, so that scripts can run the plug-in against a changed project.
#include "app/script_context.h"

namespace tactline {
namespace {

// The composition named by argument 0, as its item id.
host::ItemId CompositionNamed(ScriptContext& context, const Args& args, std::string_view command)
{
    // The lock covers both the search and the reading of the item, and ends on return. That is why
    // an id is handed back and not a reference into the project.
    auto lock = context.host.Lock();
    const host::Item& item = FindItemNamed(context.host.project(), args.Text(0), command);
    if (!item.AsComposition()) {
        throw ScriptError(std::string(command) + ": " + Quoted(item.name) + " is not a composition");
    }
    return item.id;
}

// The layer numbered by argument 1, counted from 1 as the host window shows them, as an index.
size_t LayerIndex(const Args& args)
{
    return static_cast<size_t>(args.Integer(1, "the layer number", 1, INT32_MAX) - 1);
}

// Turns a host call's false into a script error. Callers make that call inside the argument list,
// and it fills `error` there; since the text is taken by reference, it is read after the call
// whichever argument is evaluated first.
void Require(bool done, std::string_view command, const std::string& error)
{
    if (!done) throw ScriptError(std::string(command) + ": " + error);
}

Outcome RenameLayerCommand(ScriptContext& context, const Args& args)
{
    const host::ItemId comp = CompositionNamed(context, args, "rename-layer");
    std::string error;
    Require(context.host.RenameLayer(comp, LayerIndex(args), args.Text(2), error), "rename-layer", error);
    return Outcome::Ok();
}

Outcome DeleteLayerCommand(ScriptContext& context, const Args& args)
{
    const host::ItemId comp = CompositionNamed(context, args, "delete-layer");
    std::string error;
    Require(context.host.DeleteLayer(comp, LayerIndex(args), error), "delete-layer", error);
    return Outcome::Ok();
}

Outcome AddLayerCommand(ScriptContext& context, const Args& args)
{
    const host::ItemId comp = CompositionNamed(context, args, "add-layer");
    host::ItemId source = 0;
    {
        // The lock gets its own block so that it is released before AddLayer is called. Only the
        // id leaves the block.
        auto lock = context.host.Lock();
        source = FindItemNamed(context.host.project(), args.Text(1), "add-layer").id;
    }
    std::string error;
    Require(context.host.AddLayer(comp, source, error), "add-layer", error);
    return Outcome::Ok();
}

}  // namespace

void AddLayerCommands(CommandTable& table)
{
    table.Add({"rename-layer", "rename-layer \"COMP\" LAYER \"NAME\"", 3, 3, RenameLayerCommand});
    table.Add({"delete-layer", "delete-layer \"COMP\" LAYER", 2, 2, DeleteLayerCommand});
    table.Add({"add-layer", "add-layer \"COMP\" \"SOURCE-ITEM\"", 2, 2, AddLayerCommand});
}

}  // namespace tactline
