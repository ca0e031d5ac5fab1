// Reading and checking a project file. Every value is read through a Node that knows its JSON
// pointer, so that any problem is reported where it is; the first problem ends the load.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "host/audio/sound_file.h"
#include "host/project/json_values.h"
#include "host/project/layer_edit.h"
#include "host/project/project_file.h"
#include "host/project/regular_file.h"

namespace host {
namespace {

using nlohmann::json;

// A problem found in the file: where (a JSON pointer) and what.
struct FileProblem {
    // Empty for the document itself, otherwise a slash and an escaped token for each step down, as
    // in /items/2/name. ParseProject gives it to PlaceFinder to find the line and column, so it
    // has to keep the form that PlaceFinder::Find splits.
    std::string pointer;
    std::string message;
};

// Works character by character in one pass, so the tilde written for a slash is not escaped again:
// "a/b~c" gives "a~1b~0c". PlaceFinder::Unescape undoes it.
std::string EscapePointerToken(std::string_view token)
{
    std::string escaped;
    for (char c : token) {
        if (c == '~') {
            escaped += "~0";
        } else if (c == '/') {
            escaped += "~1";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The phrases end sentences such as "expected an array, found ...", hence the articles. The
// library's three number kinds share one phrase; where it matters that a number is not an integer,
// Integer and ReadTime print the number itself instead.
const char* KindOf(const json& value)
{
    switch (value.type()) {
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "true or false";
    case json::value_t::null:
        return "null";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    default:
        return "an unknown value";
    }
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// A value of the document together with its JSON pointer.
class Node {
public:
    // Keeps the address of the value, not a copy, so a Node must not outlive the document it
    // points into or be made from a temporary. ParseProject holds the document while the Loader,
    // whose entries store Nodes, does its work.
    Node(const json& value, std::string pointer) : value_(&value), pointer_(std::move(pointer)) {}

    const json& value() const { return *value_; }
    const std::string& pointer() const { return pointer_; }

    // Callers rely on this not returning: after a check that ends in Fail they dereference
    // optionals and pointers without testing again. What is thrown is not a std::exception, so
    // ParseProject needs its own handler for it.
    [[noreturn]] void Fail(const std::string& message) const { throw FileProblem{pointer_, message}; }

    // An object with no members besides `allowed`.
    void ExpectObject(std::initializer_list<std::string_view> allowed) const
    {
        if (!value_->is_object()) {
            Fail(std::string("expected an object, found ") + KindOf(*value_));
        }
        // The unknown member is blamed rather than the object around it, so the report points at
        // that member's value. The library's default object is sorted by key, so of several
        // unknown members the first in key order is reported, not the first in the text.
        for (const auto& [key, member] : value_->items()) {
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
                Node(member, pointer_ + "/" + EscapePointerToken(key)).Fail("unknown field " + Quoted(key));
            }
        }
    }

    void ExpectArray() const
    {
        if (!value_->is_array()) {
            Fail(std::string("expected an array, found ") + KindOf(*value_));
        }
    }

    std::optional<Node> Find(std::string_view key) const
    {
        // The library's find gives end() for a value that is not an object, so there the member
        // simply counts as absent. ReadSource depends on this when it is handed a layer whose kind
        // has not been checked.
        auto it = value_->find(key);
        if (it == value_->end()) {
            return std::nullopt;
        }
        return Node(*it, pointer_ + "/" + EscapePointerToken(key));
    }

    Node Member(std::string_view key) const
    {
        std::optional<Node> member = Find(key);
        // A missing member has no place of its own in the text, so the object that lacks it is the
        // one reported.
        if (!member) {
            Fail("missing field " + Quoted(key));
        }
        return *member;
    }

    size_t Size() const { return value_->size(); }
    // The index is not checked here. Callers first make sure that the value is an array and then
    // stay below Size().
    Node At(size_t index) const { return Node((*value_)[index], pointer_ + "/" + std::to_string(index)); }

    std::string String() const
    {
        if (!value_->is_string()) {
            Fail(std::string("expected a string, found ") + KindOf(*value_));
        }
        return value_->get<std::string>();
    }

    bool Bool() const
    {
        if (!value_->is_boolean()) {
            Fail(std::string("expected true or false, found ") + KindOf(*value_));
        }
        return value_->get<bool>();
    }

    double Number() const
    {
        if (!value_->is_number()) {
            Fail(std::string("expected a number, found ") + KindOf(*value_));
        }
        double number = value_->get<double>();
        if (!std::isfinite(number)) {
            Fail("number " + value_->dump() + " is out of range");
        }
        return number;
    }

    // An integer token (not 1.0) within [low, high]; `what` names the value in the message.
    int64_t Integer(int64_t low, int64_t high, std::string_view what) const
    {
        // Decided by how the number is written: 5 and -5 pass, while 5.0 is a float to the library
        // and is refused. The message prints a float as it is and names the kind of anything else.
        if (!value_->is_number_integer()) {
            Fail(std::string(what) + " must be an integer, found " +
                 (value_->is_number() ? value_->dump() : KindOf(*value_)));
        }
        bool fits = false;
        // The library keeps a literal without a minus sign as an unsigned 64-bit number, and
        // casting 18446744073709551615 to a signed one would make it -1. It is therefore compared
        // as unsigned. For the range 1 to 64, the number 7 passes because 7 <= 64 and 7 >= 1. A
        // negative `high` rules out unsigned numbers at once, and a `low` of 0 or less needs no
        // test, since casting a negative one would give a huge bound.
        if (value_->is_number_unsigned()) {
            uint64_t u = value_->get<uint64_t>();
            fits = high >= 0 && u <= static_cast<uint64_t>(high) && (low <= 0 || u >= static_cast<uint64_t>(low));
        } else {
            int64_t s = value_->get<int64_t>();
            fits = s >= low && s <= high;
        }
        if (!fits) {
            Fail(std::string(what) + " " + value_->dump() + " is out of range (" + std::to_string(low) +
                 " to " + std::to_string(high) + ")");
        }
        // Exact for both kinds of integer, because the range test has already kept the number at
        // or below `high`, which is itself an int64_t.
        return value_->get<int64_t>();
    }

private:
    const json* value_;
    std::string pointer_;
};

std::string SecondsText(Time t)
{
    std::ostringstream text;
    // Ten significant digits, for messages rather than for reading back: a time of value 1 at
    // scale 3 prints as "0.3333333333 s".
    text.precision(10);
    text << ToSeconds(t) << " s";
    return text.str();
}

// ---- Scalars -----------------------------------------------------------------------------------

Time ReadTime(const Node& node)
{
    // Plain seconds go through TimeFromSecondsNumber, which finds a scale or gives up. The object
    // and the pair are stored as written, without being reduced: [2, 4] stays value 2 at scale 4.
    if (node.value().is_number()) {
        double seconds = node.Number();
        std::optional<Time> time = detail::TimeFromSecondsNumber(seconds);
        if (!time) {
            // The conversion has already failed, so this just picks the message. From half a
            // second above the largest signed 32-bit value, 2147483647, the size of the number is
            // blamed; below that, the scale its decimals would need.
            if (std::fabs(seconds) >= 2147483647.5) {
                node.Fail("time " + node.value().dump() + " s does not fit in 32 bits");
            }
            node.Fail("time " + node.value().dump() +
                       " s needs more than six decimals or does not fit in 32 bits at the scale they "
                       "need; write it as {\"value\": V, \"scale\": S}");
        }
        return *time;
    }
    // The length is part of the test so that an array of one or three numbers falls through to the
    // error below, which names its length, and does not reach At(1).
    const bool pair = node.value().is_array() && node.Size() == 2;
    if (!node.value().is_object() && !pair) {
        node.Fail(std::string("expected a time (seconds, {\"value\", \"scale\"} or [value, scale]), found ") +
                  (node.value().is_array() ? "an array of " + std::to_string(node.Size())
                                           : std::string(KindOf(node.value()))));
    }
    if (!pair) {
        node.ExpectObject({"value", "scale"});
    }
    Node valueNode = pair ? node.At(0) : node.Member("value");
    Node scaleNode = pair ? node.At(1) : node.Member("scale");
    if (!valueNode.value().is_number_integer()) {
        valueNode.Fail("time value must be an integer, found " +
                       (valueNode.value().is_number() ? valueNode.value().dump() : KindOf(valueNode.value())));
    }
    // Tested here instead of through Integer so that the message can speak of 32 bits. As in
    // Integer, the two kinds of number need separate comparisons: 3000000000 arrives unsigned and
    // is held against 2147483647, while -3000000000 arrives signed and is held against both ends.
    // Once this passes, the narrowing cast in the return loses nothing.
    bool overflow = valueNode.value().is_number_unsigned()
                        ? valueNode.value().get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                        : (valueNode.value().get<int64_t>() > std::numeric_limits<int32_t>::max() ||
                           valueNode.value().get<int64_t>() < std::numeric_limits<int32_t>::min());
    if (overflow) {
        valueNode.Fail("time value " + valueNode.value().dump() + " does not fit in 32 bits");
    }
    // Starts at 1 because the scale is the divisor of the value; a zero would leave a time without
    // a meaning in seconds.
    int64_t scale = scaleNode.Integer(1, std::numeric_limits<uint32_t>::max(), "time scale");
    return Time{static_cast<int32_t>(valueNode.value().get<int64_t>()), static_cast<uint32_t>(scale)};
}

FrameRate ReadFrameRate(const Node& node)
{
    if (node.value().is_number()) {
        double fps = node.Number();
        if (fps <= 0.0) {
            node.Fail("frame rate must be positive, found " + node.value().dump());
        }
        // Told apart before the conversion because the general message about decimals would
        // mislead here: 0.0004 is nearer to 0 than to 0.001, the smallest step of three decimals.
        if (fps < 0.0005) {
            node.Fail("frame rate " + node.value().dump() +
                      " rounds to 0 frames per second (the smallest is 0.001)");
        }
        std::optional<FrameRate> rate = FrameRateFromDouble(fps);
        if (!rate) {
            node.Fail("frame rate " + node.value().dump() +
                      " is not an integer, an NTSC rate or a decimal of up to three places; write it as "
                      "{\"num\": N, \"den\": D}");
        }
        return *rate;
    }
    if (!node.value().is_object()) {
        node.Fail(std::string("expected a frame rate (a number, or {\"num\", \"den\"}), found ") +
                  KindOf(node.value()));
    }
    node.ExpectObject({"num", "den"});
    Node num = node.Member("num");
    Node den = node.Member("den");
    // Read with the widest range so that the two tests below can say more than "out of range". A
    // numerator of 0 is reported as not positive, and 5000000000 passes Integer but is then
    // refused for exceeding 4294967295. The cast in the return is exact after both.
    int64_t n = num.Integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                            "frame rate numerator");
    if (n <= 0) {
        num.Fail("frame rate must be positive, found numerator " + std::to_string(n));
    }
    if (n > std::numeric_limits<uint32_t>::max()) {
        num.Fail("frame rate numerator " + std::to_string(n) + " is larger than " +
                 std::to_string(std::numeric_limits<uint32_t>::max()) + ", the largest a frame rate may have");
    }
    int64_t d = den.Integer(1, std::numeric_limits<uint32_t>::max(), "frame rate denominator");
    return FrameRate{static_cast<uint32_t>(n), static_cast<uint32_t>(d)};
}

Ratio ReadRatio(const Node& node, std::string_view what)
{
    if (node.value().is_number()) {
        double number = node.Number();
        if (number <= 0.0) {
            node.Fail(std::string(what) + " must be positive, found " + node.value().dump());
        }
        std::optional<Ratio> ratio = detail::RatioFromNumber(number);
        if (!ratio) {
            node.Fail(std::string(what) + " " + node.value().dump() +
                      " needs more than six decimals; write it as {\"num\": N, \"den\": D}");
        }
        return *ratio;
    }
    if (!node.value().is_object()) {
        node.Fail(std::string("expected ") + std::string(what) + " (a number, or {\"num\", \"den\"}), found " +
                  KindOf(node.value()));
    }
    node.ExpectObject({"num", "den"});
    // Both parts start at 1, which keeps the ratio positive, as the test on a plain number does,
    // and keeps zero out of the denominator.
    int64_t n = node.Member("num").Integer(1, std::numeric_limits<uint32_t>::max(),
                                           std::string(what) + " numerator");
    int64_t d = node.Member("den").Integer(1, std::numeric_limits<uint32_t>::max(),
                                           std::string(what) + " denominator");
    return Ratio{static_cast<uint32_t>(n), static_cast<uint32_t>(d)};
}

int32_t ReadExtent(const Node& node, std::string_view what)
{
    return static_cast<int32_t>(node.Integer(1, 30000, what));
}

std::string NumberText(double number)
{
    std::ostringstream text;
    // Fifteen significant digits are as many as a double keeps for any decimal, so a limit of 0.1
    // prints as 0.1; seventeen digits would print 0.10000000000000001.
    text.precision(15);
    text << number;
    return text.str();
}

// ---- Streams -----------------------------------------------------------------------------------

// A value for a stream described by `info`: a number for one dimension, an array of exactly as many
// numbers as the stream has dimensions otherwise, each within the stream's limits; `integral` asks
// for whole numbers (check boxes, popups, layer references).
StreamValue ReadStreamValue(const Node& node, const StreamInfo& info, bool integral)
{
    int dims = Dimensions(info.type);
    StreamValue value{};
    // Collected as Nodes so that one loop can check both shapes and still blame the right place:
    // the value itself for a single number, or an element such as .../value/2 for an array.
    std::vector<Node> components;
    if (dims == 1) {
        if (!node.value().is_number()) {
            node.Fail(std::string("expected a number for ") + Quoted(info.name) + ", found " +
                      KindOf(node.value()));
        }
        components.push_back(node);
    } else {
        if (!node.value().is_array() || node.Size() != static_cast<size_t>(dims)) {
            node.Fail("expected an array of " + std::to_string(dims) + " numbers for " + Quoted(info.name) +
                      ", found " + (node.value().is_array() ? "an array of " + std::to_string(node.Size())
                                                            : std::string(KindOf(node.value()))));
        }
        for (size_t i = 0; i < node.Size(); ++i) {
            components.push_back(node.At(i));
        }
    }
    for (size_t i = 0; i < components.size(); ++i) {
        const Node& component = components[i];
        double number = component.Number();
        // Judged by the number and not by how it is written: 2.0 is accepted and 2.5 refused. This
        // differs from Node::Integer, which refuses 2.0 as well.
        if (integral && number != std::floor(number)) {
            component.Fail(Quoted(info.name) + " takes whole numbers, found " + component.value().dump());
        }
        // Both limits are inclusive, so a value equal to the minimum or the maximum passes. A
        // limit that `info` leaves unset is not tested.
        if (info.minimum && number < *info.minimum) {
            component.Fail("value " + component.value().dump() + " is below the minimum " +
                           NumberText(*info.minimum) + " of " + Quoted(info.name));
        }
        if (info.maximum && number > *info.maximum) {
            component.Fail("value " + component.value().dump() + " is above the maximum " +
                           NumberText(*info.maximum) + " of " + Quoted(info.name));
        }
        value[i] = number;
    }
    return value;
}

// The "value" and "keyframes" members of a stream entry, applied to `stream`.
void ReadStreamContent(const Node& node, const StreamInfo& info, bool integral, Stream& stream)
{
    int dims = Dimensions(info.type);
    // Without a "value" the stream keeps what it had, so the caller must pass one that already
    // holds its default, as those from DefaultLayerStreams and MakeEffect do.
    if (std::optional<Node> value = node.Find("value")) {
        if (dims == 0) {
            value->Fail(Quoted(info.name) + " holds no value");
        }
        stream.value = ReadStreamValue(*value, info, integral);
    }
    std::optional<Node> keys = node.Find("keyframes");
    if (!keys) {
        return;
    }
    keys->ExpectArray();
    // An empty array is let through even for a stream that cannot vary, since it adds no
    // keyframes.
    if (keys->Size() > 0 && (!info.canVary || dims == 0)) {
        keys->Fail(Quoted(info.name) + " cannot vary over time, so it takes no keyframes");
    }
    stream.keyframes.clear();
    for (size_t i = 0; i < keys->Size(); ++i) {
        // A keyframe is [time, value], or the object {"time", "value"} that older files hold.
        Node key = keys->At(i);
        const bool pair = key.value().is_array();
        if (pair && key.Size() != 2) {
            key.Fail("expected a keyframe [time, value], found an array of " + std::to_string(key.Size()));
        }
        if (!pair) {
            key.ExpectObject({"time", "value"});
        }
        Node timeNode = pair ? key.At(0) : key.Member("time");
        Keyframe keyframe;
        keyframe.time = ReadTime(timeNode);
        keyframe.value = ReadStreamValue(pair ? key.At(1) : key.Member("value"), info, integral);
        // An equal time is refused like an earlier one, so no two keyframes of a stream share a
        // time: keys at 0, 2 and 2 seconds fail at the third. Comparing with the last one stored
        // is enough, because those before it are already in order.
        if (!stream.keyframes.empty() && Compare(keyframe.time, stream.keyframes.back().time) <= 0) {
            timeNode.Fail("keyframe times must increase: " + SecondsText(keyframe.time) +
                          " is not after " + SecondsText(stream.keyframes.back().time));
        }
        stream.keyframes.push_back(keyframe);
    }
}

// ---- Effect definitions --------------------------------------------------------------------------

struct ParamTypeName {
    ParamType type;
    std::string_view name;
};
// Searched by name, with exact spelling and case, so the order of the entries is free. A type
// added here should also be added to the list of names in ReadParamDefinition's message.
constexpr ParamTypeName kParamTypeNames[] = {
    {ParamType::Layer, "layer"},        {ParamType::Slider, "slider"},
    {ParamType::FixedSlider, "fixedSlider"}, {ParamType::Angle, "angle"},
    {ParamType::CheckBox, "checkbox"},  {ParamType::Color, "color"},
    {ParamType::Point, "point"},        {ParamType::Popup, "popup"},
    {ParamType::GroupStart, "groupStart"}, {ParamType::GroupEnd, "groupEnd"},
};

// Passed on as `integral` both for a definition's default and for the values a layer's effect
// gives, so the two places refuse 1.5 for a popup alike.
bool TakesIntegers(ParamType type)
{
    return type == ParamType::CheckBox || type == ParamType::Popup || type == ParamType::Layer;
}

bool HasValue(ParamType type)
{
    return Dimensions(StreamTypeOf(type)) > 0;
}

// `openGroups` is a stack that lives across the calls for one effect; ReadEffectDefinitions
// creates it and checks that it ends empty. The order of the steps matters: the type decides which
// other members are legal, and the limits must be known before the default is checked against
// them.
ParamDefinition ReadParamDefinition(const Node& node, std::vector<std::string>& openGroups)
{
    node.ExpectObject({"type", "name", "default", "canVary", "min", "max", "units", "choices"});
    Node typeNode = node.Member("type");
    std::string typeName = typeNode.String();
    const ParamTypeName* found = nullptr;
    for (const ParamTypeName& entry : kParamTypeNames) {
        if (entry.name == typeName) {
            found = &entry;
        }
    }
    if (found == nullptr) {
        typeNode.Fail("unknown parameter type " + Quoted(typeName) +
                      " (slider, fixedSlider, angle, checkbox, color, point, popup, layer, groupStart, "
                      "groupEnd)");
    }
    ParamDefinition param;
    param.type = found->type;
    param.canVary = DefaultCanVary(param.type);
    param.defaultValue = DefaultParamValue(param.type);

    if (param.type == ParamType::GroupEnd) {
        if (openGroups.empty()) {
            typeNode.Fail("groupEnd without a groupStart before it");
        }
        // Groups close from the innermost outwards: after a groupStart "A" and a groupStart "B",
        // the first groupEnd takes the name "B" and the next one "A". A "name" given on the
        // groupEnd itself replaces this just below.
        param.name = openGroups.back();
        openGroups.pop_back();
    }
    if (std::optional<Node> name = node.Find("name")) {
        param.name = name->String();
    } else if (param.type != ParamType::GroupEnd) {
        node.Fail("missing field 'name'");
    }
    if (param.type == ParamType::GroupStart) {
        openGroups.push_back(param.name);
    }
    if (std::optional<Node> units = node.Find("units")) {
        param.units = units->String();
    }
    if (std::optional<Node> canVary = node.Find("canVary")) {
        param.canVary = canVary->Bool();
        // Writing false is accepted for a parameter without a value, as it changes nothing; true
        // is what gets refused.
        if (param.canVary && !HasValue(param.type)) {
            canVary->Fail("a " + typeName + " parameter has no value and cannot vary");
        }
    }
    if (std::optional<Node> choices = node.Find("choices")) {
        if (param.type != ParamType::Popup) {
            choices->Fail("only popup parameters have choices");
        }
        choices->ExpectArray();
        for (size_t i = 0; i < choices->Size(); ++i) {
            param.choices.push_back(choices->At(i).String());
        }
    }
    // Covers both a missing "choices" and an empty array, since either leaves the list empty.
    if (param.type == ParamType::Popup && param.choices.empty()) {
        node.Fail("a popup parameter needs a non-empty 'choices' array");
    }
    bool takesLimits = param.type == ParamType::Slider || param.type == ParamType::FixedSlider ||
                       param.type == ParamType::Angle;
    for (std::string_view limit : {"min", "max"}) {
        if (std::optional<Node> bound = node.Find(limit)) {
            if (!takesLimits) {
                bound->Fail("only slider, fixedSlider and angle parameters take '" + std::string(limit) + "'");
            }
            (limit == "min" ? param.minimum : param.maximum) = bound->Number();
        }
    }
    // Equal limits pass and fix the parameter to one value. The complaint is placed at "min",
    // though either member could be the wrong one.
    if (param.minimum && param.maximum && *param.minimum > *param.maximum) {
        node.Member("min").Fail("minimum " + NumberText(*param.minimum) + " is above the maximum " +
                                NumberText(*param.maximum));
    }
    if (std::optional<Node> value = node.Find("default")) {
        if (!HasValue(param.type)) {
            value->Fail("a " + typeName + " parameter has no value");
        }
        // The stream's limits come from `param`, so "min" and "max" have to be stored in it by
        // now. The second argument is where ReadEffect gives the effect's name; no effect exists
        // yet, so it is empty.
        param.defaultValue = ReadStreamValue(*value, ParamStreamInfo(param, ""), TakesIntegers(param.type));
    } else if (param.type == ParamType::Layer) {
        param.defaultValue = {};
    }
    // A default left out must still lie within the limits given.
    StreamInfo info = ParamStreamInfo(param, "");
    // A default given in the file has already passed these limits in ReadStreamValue. This catches
    // the other case, where the type's own default falls outside the "min" or "max" of the file,
    // so that a new effect does not start with a value its file would be refused for.
    if (HasValue(param.type) && ((info.minimum && param.defaultValue[0] < *info.minimum) ||
                                 (info.maximum && param.defaultValue[0] > *info.maximum))) {
        node.Fail("the default value " + NumberText(param.defaultValue[0]) + " of " + Quoted(param.name) +
                  " is outside its limits; give a 'default'");
    }
    return param;
}

void ReadEffectDefinitions(const Node& node, EffectRegistry& registry)
{
    node.ExpectArray();
    for (size_t i = 0; i < node.Size(); ++i) {
        Node entry = node.At(i);
        entry.ExpectObject({"matchName", "name", "params"});
        EffectDefinition effect;
        Node matchName = entry.Member("matchName");
        effect.matchName = matchName.String();
        if (effect.matchName.empty()) {
            matchName.Fail("the match name must not be empty");
        }
        // Asks the registry and not just this list, so it finds a name used by an earlier entry,
        // installed at the end of its turn of the loop, as well as one that was in the project's
        // registry beforehand.
        if (registry.FindByMatchName(effect.matchName) != nullptr) {
            matchName.Fail("an effect with match name " + Quoted(effect.matchName) + " is already installed");
        }
        effect.name = entry.Member("name").String();
        // Parameter 0, the layer the effect is applied to, is put in here and is not written in
        // the file. Entry p of "params" therefore becomes parameter p + 1: the first one listed
        // has index 1 when a layer sets it. ReadEffect counts on this when it refuses index 0.
        ParamDefinition input;
        input.type = ParamType::Layer;
        input.name = std::string(kInputLayerParamName);
        input.canVary = false;
        effect.params.push_back(input);
        Node params = entry.Member("params");
        params.ExpectArray();
        std::vector<std::string> openGroups;
        for (size_t p = 0; p < params.Size(); ++p) {
            effect.params.push_back(ReadParamDefinition(params.At(p), openGroups));
        }
        // The last name on the stack is the innermost group still open, so with "A" and "B" both
        // unclosed the message names "B".
        if (!openGroups.empty()) {
            params.Fail("group " + Quoted(openGroups.back()) + " has no groupEnd");
        }
        registry.Install(std::move(effect));
    }
}

// ---- Items ---------------------------------------------------------------------------------------

struct LayerTypeName {
    LayerType type;
    std::string_view name;
};
// The entries must stay in the order of the LayerType values: ReadLayerSource indexes this table
// with the type to name it in messages. ReadLayerType, in contrast, searches it by name.
constexpr LayerTypeName kLayerTypeNames[] = {
    {LayerType::AudioVideo, "av"},
    {LayerType::Light, "light"},
    {LayerType::Camera, "camera"},
    {LayerType::Text, "text"},
};

struct TimeDisplayName {
    TimeDisplay display;
    std::string_view name;
};
constexpr TimeDisplayName kTimeDisplayNames[] = {
    {TimeDisplay::DropFrameTimecode, "dropFrame"},
    {TimeDisplay::NonDropTimecode, "nonDrop"},
    {TimeDisplay::Frames, "frames"},
};

class Loader {
public:
    // `folder` is the base for relative sound file paths. A Loader serves one load, because its
    // entries are not cleared between calls.
    explicit Loader(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The order of the steps carries dependencies. The version is settled before any content is
    // interpreted; the effects are installed before the items, since ReadEffect looks each layer's
    // effects up in the registry; the active item comes last, when the ids it may name exist.
    void Load(const Node& root, Project& project)
    {
        root.ExpectObject({"format", "version", "activeItem", "effects", "items"});
        Node format = root.Member("format");
        if (format.String() != kProjectFormat) {
            format.Fail("not a project file: format is " + Quoted(format.String()) + ", expected " +
                        Quoted(kProjectFormat));
        }
        Node version = root.Member("version");
        // The widest range is read so that an integer such as 0 or -1 gets the message about
        // unsupported versions instead of one about a range.
        int64_t v = version.Integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                    "version");
        if (v != kProjectVersion) {
            version.Fail("unsupported version " + std::to_string(v) + " (this host reads version " +
                         std::to_string(kProjectVersion) + ")");
        }
        project_ = &project;
        if (std::optional<Node> effects = root.Find("effects")) {
            ReadEffectDefinitions(*effects, project.effects);
        }
        if (std::optional<Node> items = root.Find("items")) {
            ReadItems(*items);
        }
        if (std::optional<Node> active = root.Find("activeItem")) {
            int64_t id = active->Integer(1, std::numeric_limits<int32_t>::max(), "item id");
            if (project.FindItem(static_cast<ItemId>(id)) == nullptr) {
                active->Fail("unknown item id " + std::to_string(id));
            }
            project.activeItem = static_cast<ItemId>(id);
        }
    }

private:
    // Where each item came from, for the later passes and their messages.
    struct Entry {
        Node node;
        // An index and not a pointer, because the list of items grows while entries are being
        // added and may move its elements.
        size_t index;  // in project_->items
    };

    // Runs in three passes: the items without their layers, then the parents, then the layers, one
    // composition at a time. After the first pass the list of items no longer grows, so the later
    // passes may hold references into it.
    void ReadItems(const Node& items)
    {
        items.ExpectArray();
        // First the items themselves, so that references may point forward.
        std::map<ItemId, std::string> seen;
        for (size_t i = 0; i < items.Size(); ++i) {
            Node node = items.At(i);
            // The union of the fields of the three item types. ReadItemContent then refuses those
            // that the item's own type does not have, so a new field has to be added here and to
            // the forbid lists of the types without it.
            node.ExpectObject({"id", "type", "name", "parent", "file", "sound", "width", "height", "color",
                               "duration", "frameRate", "currentTime", "timeDisplay", "layers"});
            Node idNode = node.Member("id");
            // Negative ids and 0 are let through Integer so that the test below can explain why
            // they are refused.
            int64_t id = idNode.Integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                        "item id");
            if (id < 1) {
                idNode.Fail("item ids start at 1 (0 is the root folder), found " + std::to_string(id));
            }
            // The pointer is kept with the id so that a repeat can name the earlier item:
            // "duplicate item id 3 (also used by /items/0)".
            auto [it, inserted] = seen.emplace(static_cast<ItemId>(id), node.pointer());
            if (!inserted) {
                idNode.Fail("duplicate item id " + std::to_string(id) + " (also used by " + it->second + ")");
            }
            Item item;
            item.id = static_cast<ItemId>(id);
            item.name = node.Member("name").String();
            ReadItemContent(node, item);
            project_->items.push_back(std::move(item));
            entries_.push_back(Entry{node, project_->items.size() - 1});
            entryById_.emplace(static_cast<ItemId>(id), entries_.size() - 1);
        }
        CheckParents();
        for (size_t comp : CompositionOrder()) {
            ReadLayers(entries_[comp]);
        }
    }

    void ReadItemContent(const Node& node, Item& item)
    {
        Node typeNode = node.Member("type");
        std::string type = typeNode.String();
        auto forbid = [&](std::initializer_list<std::string_view> keys) {
            for (std::string_view key : keys) {
                if (std::optional<Node> member = node.Find(key)) {
                    member->Fail("a " + type + " has no field " + Quoted(key));
                }
            }
        };
        if (type == "folder") {
            forbid({"file", "sound", "width", "height", "color", "duration", "frameRate", "currentTime",
                    "timeDisplay", "layers"});
            item.content = Folder{};
        } else if (type == "footage") {
            forbid({"frameRate", "currentTime", "timeDisplay", "layers"});
            item.content = ReadFootage(node);
        } else if (type == "composition") {
            forbid({"file", "sound", "color"});
            item.content = ReadComposition(node);
        } else {
            typeNode.Fail("unknown item type " + Quoted(type) + " (folder, footage, composition)");
        }
    }

    Footage ReadFootage(const Node& node)
    {
        Footage footage;
        if (std::optional<Node> file = node.Find("file")) {
            std::string text = file->String();
            if (text.empty()) {
                file->Fail("the sound file path must not be empty");
            }
            std::filesystem::path path(text);
            // Relative paths count from the project's folder and not from the working directory of
            // the process: "../s/a.wav" with the folder /p becomes /s/a.wav. lexically_normal
            // works on the text alone, so the file need not exist at this point.
            if (path.is_relative()) {
                path = folder_ / path;
            }
            footage.soundFile = path.lexically_normal();
        }
        std::optional<Node> width = node.Find("width");
        std::optional<Node> height = node.Find("height");
        // Once both are known to be present or absent together, the code below tests `width` alone
        // and dereferences `height` as well.
        if (width.has_value() != height.has_value()) {
            node.Fail("footage with pictures needs both 'width' and 'height'");
        }
        if (width) {
            footage.size = Size{ReadExtent(*width, "width"), ReadExtent(*height, "height")};
        }
        if (std::optional<Node> color = node.Find("color")) {
            if (!footage.size) {
                color->Fail("a solid needs a 'width' and 'height'");
            }
            if (!footage.soundFile.empty()) {
                color->Fail("a solid has no sound file");
            }
            // Borrows the checks for streams by describing the colour as one with three dimensions
            // from 0 to 1, so [1, 0.5] and [1, 0.5, 2] are refused with the usual messages.
            StreamInfo info;
            info.name = "color";
            info.type = StreamType::ThreeD;
            info.minimum = 0.0;
            info.maximum = 1.0;
            StreamValue rgb = ReadStreamValue(*color, info, false);
            footage.solidColor = std::array<double, 3>{rgb[0], rgb[1], rgb[2]};
        }
        if (footage.soundFile.empty() && !footage.size) {
            node.Fail("footage needs a sound 'file', a 'width' and 'height', or both");
        }
        std::optional<Node> sound = node.Find("sound");
        if (sound && footage.soundFile.empty()) {
            sound->Fail("footage without a sound 'file' has no measured 'sound'");
        }
        if (std::optional<Node> duration = node.Find("duration")) {
            footage.duration = ReadPositiveTime(*duration, "duration");
        }
        // The file is opened in one case alone. A measured "sound" is taken in its place, and
        // footage with its own duration needs no length from the file; what is left is a sound
        // file with neither, where the header has to be read and a file that cannot be read fails
        // the load.
        if (sound) {
            ReadMeasuredSound(*sound, footage);
        } else if (!footage.duration && !footage.soundFile.empty()) {
            ReadSoundLength(node.Member("file"), footage);
        }
        return footage;
    }

    // What saving measured of the sound file: {"length", "rate", "channels"}, or only the rate and
    // channels for an empty file or footage with its own duration. Taken as it stands, so that the
    // project opens without the file.
    void ReadMeasuredSound(const Node& node, Footage& footage)
    {
        node.ExpectObject({"length", "rate", "channels"});
        if (std::optional<Node> length = node.Find("length")) {
            // Keeps a footage from carrying two lengths: either its own duration or the measured
            // length of the sound. ReadFootage must therefore read "duration" before it calls
            // this.
            if (footage.duration) {
                length->Fail("footage with its own 'duration' has no measured sound 'length'");
            }
            footage.soundLength = ReadPositiveTime(*length, "sound length");
        }
        footage.soundFormat = Footage::SoundFormat{
            static_cast<uint32_t>(node.Member("rate").Integer(1, std::numeric_limits<uint32_t>::max(), "sample rate")),
            static_cast<int>(node.Member("channels").Integer(1, 64, "channel count"))};
    }

    // The length and format of a sound file from its header, so that footage without a `duration`
    // lasts as long as its sound: frames / rate, or no length for an empty file.
    void ReadSoundLength(const Node& node, Footage& footage)
    {
        const std::string path = footage.soundFile.string();
        const std::shared_ptr<const audio::SoundFile> file = audio::SoundFile::Open(path);
        // The node passed in is the footage's "file" member, so a file that cannot be read is
        // reported at its path in the project.
        if (!file->ok()) {
            node.Fail("cannot read the sound file's length: " + file->status().message +
                      " (give the footage a 'duration' to load without it)");
        }
        footage.soundFormat = Footage::SoundFormat{static_cast<uint32_t>(file->rate()), file->channels()};
        // The format is already stored above, so an empty file leaves footage with a rate and
        // channels but no sound length.
        if (file->frames() == 0) {
            return;
        }
        const audio::SoundTime length = file->duration();
        // The file's time is wider than the host's, so both parts are tested before they are
        // narrowed. At 48000 Hz the limit of 2147483647 frames is reached after about 12.4 hours.
        if (length.value > std::numeric_limits<int32_t>::max() || length.scale > std::numeric_limits<uint32_t>::max()) {
            node.Fail("the sound file " + Quoted(path) + " is longer than a host time can hold (" +
                      std::to_string(length.value) + " frames at " + std::to_string(length.scale) + " Hz)");
        }
        footage.soundLength = Time{static_cast<int32_t>(length.value), static_cast<uint32_t>(length.scale)};
    }

    Time ReadPositiveTime(const Node& node, std::string_view what)
    {
        Time t = ReadTime(node);
        // Looking at the value alone is enough, because the scale is unsigned and the sign is in
        // the value.
        if (t.value <= 0) {
            node.Fail(std::string(what) + " must be positive, found " + SecondsText(t));
        }
        return t;
    }

    Composition ReadComposition(const Node& node)
    {
        Composition comp;
        comp.size = Size{ReadExtent(node.Member("width"), "width"), ReadExtent(node.Member("height"), "height")};
        comp.frameRate = ReadFrameRate(node.Member("frameRate"));
        comp.duration = ReadPositiveTime(node.Member("duration"), "duration");
        comp.currentTime = Time{0, 1};
        if (std::optional<Node> current = node.Find("currentTime")) {
            comp.currentTime = ReadTime(*current);
            // Both ends are allowed: in a composition of 10 seconds, 0 and 10 pass and 10.5 is
            // refused. The duration must have been read before this.
            if (comp.currentTime.value < 0 || Compare(comp.currentTime, comp.duration) > 0) {
                current->Fail("current time " + SecondsText(comp.currentTime) + " is outside the composition (0 to " +
                              SecondsText(comp.duration) + ")");
            }
        }
        if (std::optional<Node> display = node.Find("timeDisplay")) {
            std::string name = display->String();
            const TimeDisplayName* found = nullptr;
            for (const TimeDisplayName& entry : kTimeDisplayNames) {
                if (entry.name == name) {
                    found = &entry;
                }
            }
            if (found == nullptr) {
                display->Fail("unknown time display " + Quoted(name) + " (dropFrame, nonDrop, frames)");
            }
            comp.timeDisplay = found->display;
        }
        // The layers themselves wait for ReadLayers, but their container is checked now, because
        // CompositionOrder goes through it by index before any layer is read.
        if (std::optional<Node> layers = node.Find("layers")) {
            layers->ExpectArray();
        }
        return comp;
    }

    void CheckParents()
    {
        std::vector<Item>& items = project_->items;
        // Parents are stored for the whole list first, because the walk below follows them and a
        // parent may come later in the file. An item without a "parent" keeps the one that a new
        // Item has.
        for (Entry& entry : entries_) {
            Item& item = items[entry.index];
            std::optional<Node> parentNode = entry.node.Find("parent");
            if (!parentNode) {
                continue;
            }
            int64_t parent = parentNode->Integer(0, std::numeric_limits<int32_t>::max(), "parent");
            const Item* folder = FindItem(static_cast<ItemId>(parent));
            if (folder == nullptr) {
                parentNode->Fail("unknown item id " + std::to_string(parent));
            }
            if (folder->Type() != ItemType::Folder) {
                parentNode->Fail("parent " + std::to_string(parent) + " (" + Quoted(folder->name) + ") is not a folder");
            }
            item.parent = static_cast<ItemId>(parent);
        }
        // Every chain of parents must reach the root folder; one that comes back to a folder it has
        // passed is a cycle, reported at that folder. Each item is walked over once: a walk stops
        // at an item already known to reach the root.
        enum Reach : uint8_t { kUnknown, kOnThisWalk, kReachesRoot };
        std::vector<uint8_t> reach(entries_.size(), kUnknown);
        std::vector<size_t> walk;
        for (size_t first = 0; first < entries_.size(); ++first) {
            walk.clear();
            size_t e = first;
            // Say item 0 is in folder 1, 1 is in 2, and 2 is in the root. The walk from 0 marks
            // all three and ends when `e` becomes entries_.size(); the walks from 1 and 2 then
            // stop at once. Had 2 named 1 as its parent, the walk would meet 1 while it is still
            // marked kOnThisWalk and fail there.
            while (e < entries_.size() && reach[e] != kReachesRoot) {
                if (reach[e] == kOnThisWalk) {
                    const Item& at = items[entries_[e].index];
                    entries_[e].node.Member("parent").Fail("folder " + Quoted(at.name) + " is inside itself");
                }
                reach[e] = kOnThisWalk;
                walk.push_back(e);
                const Item& at = items[entries_[e].index];
                e = at.parent == kRootFolderId ? entries_.size() : EntryOf(at.parent);
            }
            for (size_t passed : walk) {
                reach[passed] = kReachesRoot;
            }
        }
    }

    // The source item of a layer node, checked to be footage or a composition.
    std::optional<ItemId> ReadSource(const Node& layer)
    {
        std::optional<Node> node = layer.Find("source");
        if (!node) {
            return std::nullopt;
        }
        int64_t id = node->Integer(0, std::numeric_limits<int32_t>::max(), "source item id");
        // Layers may name any item here, since all items are in place before layers are looked at.
        // A caller gets back an id that FindItem is certain to resolve, so the results are
        // dereferenced without a test.
        const Item* item = FindItem(static_cast<ItemId>(id));
        if (item == nullptr) {
            node->Fail("unknown item id " + std::to_string(id));
        }
        if (item->Type() == ItemType::Folder) {
            node->Fail("source " + std::to_string(id) + " (" + Quoted(item->name) + ") is a folder");
        }
        return item->id;
    }

    // The entry of an item id, or entries_.size() for none (the root folder has none).
    size_t EntryOf(ItemId id) const
    {
        auto it = entryById_.find(id);
        return it == entryById_.end() ? entries_.size() : it->second;
    }

    // The item of an id, found in constant time (Project::FindItem walks the list).
    const Item* FindItem(ItemId id) const
    {
        const size_t e = EntryOf(id);
        // Ids without an entry, such as the root folder's, fall back to Project::FindItem, which
        // is how a "parent" of 0 gets resolved. The result points into the list of items and lasts
        // as long as the list does not grow.
        return e < entries_.size() ? &project_->items[entries_[e].index] : project_->FindItem(id);
    }

    // Refuses a chain of compositions longer than kMaxCompositionNesting, at the layer of the first
    // composition (in `order`, where every composition follows those it shows) that lengthens it.
    void CheckNesting(const std::vector<size_t>& order, std::map<size_t, std::vector<size_t>>& sources)
    {
        const std::vector<Item>& items = project_->items;
        std::map<size_t, int> depth;  // entry -> the longest chain it starts
        for (size_t e : order) {
            // A composition that shows no other has depth 1; any other has one more than its
            // deepest source. When A shows B and B shows C, the depths are C 1, B 2 and A 3. The
            // order guarantees that depth[s] is final when it is read here, and `through`
            // remembers which source gave the largest, for the message.
            int deepest = 0;
            size_t through = 0;
            for (size_t s : sources[e]) {
                if (depth[s] > deepest) {
                    deepest = depth[s];
                    through = s;
                }
            }
            depth[e] = deepest + 1;
            if (depth[e] <= kMaxCompositionNesting) {
                continue;
            }
            const Item& comp = items[entries_[e].index];
            const Item& shown = items[entries_[through].index];
            Node layers = entries_[e].node.Member("layers");
            // Finds a layer to blame: the first one in the composition that shows the source with
            // the longest chain.
            for (size_t l = 0; l < layers.Size(); ++l) {
                std::optional<ItemId> source = ReadSource(layers.At(l));
                if (source && *source == shown.id) {
                    layers.At(l).Member("source").Fail(
                        "compositions nested " + std::to_string(depth[e]) + " deep: " + Quoted(comp.name) +
                        " shows " + Quoted(shown.name) + ", which nests " + std::to_string(deepest) +
                        "; the host renders at most " + std::to_string(kMaxCompositionNesting));
                }
            }
        }
    }

    // The compositions in an order in which every composition comes after those its layers show,
    // so that a layer's sound can be decided from its source. A cycle is an error.
    std::vector<size_t> CompositionOrder()
    {
        std::vector<Item>& items = project_->items;
        std::map<size_t, std::vector<size_t>> sources;  // entry -> entries of the compositions it shows
        std::map<size_t, size_t> waiting;               // entry -> sources not yet placed
        std::map<size_t, std::vector<size_t>> users;    // entry -> entries showing it
        std::vector<size_t> comps;
        for (size_t e = 0; e < entries_.size(); ++e) {
            if (items[entries_[e].index].Type() != ItemType::Composition) {
                continue;
            }
            comps.push_back(e);
            // Counts layers and not distinct compositions. Two layers showing the same composition
            // give a count of 2 and two entries in `users`, so the countdown below still reaches
            // zero when that source is placed.
            waiting[e] = 0;
            if (std::optional<Node> layers = entries_[e].node.Find("layers")) {
                for (size_t l = 0; l < layers->Size(); ++l) {
                    Node layer = layers->At(l);
                    if (!layer.value().is_object()) {
                        continue;  // reported when the layer is read
                    }
                    std::optional<ItemId> source = ReadSource(layer);
                    if (source && FindItem(*source)->Type() == ItemType::Composition) {
                        size_t s = EntryOf(*source);
                        sources[e].push_back(s);
                        users[s].push_back(e);
                        ++waiting[e];
                    }
                }
            }
        }
        std::vector<size_t> order;
        std::vector<size_t> ready;
        for (size_t e : comps) {
            if (waiting[e] == 0) {
                ready.push_back(e);
            }
        }
        // Places a composition once its count of unplaced sources is zero. If A shows B and B
        // shows C, the counts are A 1, B 1, C 0: C is placed, which frees B, which frees A, giving
        // C, B, A. Compositions in a cycle, and those that show them, keep a count above zero, so
        // `order` then ends up shorter than `comps`.
        while (!ready.empty()) {
            size_t e = ready.back();
            ready.pop_back();
            order.push_back(e);
            for (size_t user : users[e]) {
                if (--waiting[user] == 0) {
                    ready.push_back(user);
                }
            }
        }
        if (order.size() == comps.size()) {
            // Checked here because the depths can be added up just when there is no cycle and the
            // sources come first.
            CheckNesting(order, sources);
            return order;
        }
        // Follow unplaced sources from an unplaced composition until one repeats: that is a cycle.
        size_t start = 0;
        for (size_t e : comps) {
            if (waiting[e] > 0) {
                start = e;
                break;
            }
        }
        std::vector<size_t> path{start};
        while (true) {
            size_t next = 0;
            // An unplaced composition has at least one unplaced source, or its count would have
            // dropped to zero, so `next` is set on each round. As there is a limited number of
            // compositions, one has to repeat and the loop ends.
            for (size_t s : sources[path.back()]) {
                if (waiting[s] > 0) {
                    next = s;
                    break;
                }
            }
            // The chain starts at the repeated composition, not at the beginning of the path. With
            // the path A, B, C and C showing B, it reads 'B' -> 'C' -> 'B', and A, which merely
            // leads to the cycle, is left out. A composition that shows itself gives 'A' -> 'A'.
            auto repeat = std::find(path.begin(), path.end(), next);
            if (repeat != path.end()) {
                std::string chain;
                for (auto it = repeat; it != path.end(); ++it) {
                    chain += Quoted(items[entries_[*it].index].name) + " -> ";
                }
                chain += Quoted(items[entries_[next].index].name);
                // Point at the layer of the last composition in the chain that closes it.
                size_t closing = path.back();
                Node layers = entries_[closing].node.Member("layers");
                for (size_t l = 0; l < layers.Size(); ++l) {
                    std::optional<ItemId> source = ReadSource(layers.At(l));
                    if (source && *source == items[entries_[next].index].id) {
                        layers.At(l).Member("source").Fail("compositions contain each other: " + chain);
                    }
                }
                layers.Fail("compositions contain each other: " + chain);
            }
            path.push_back(next);
        }
    }

    void ReadLayers(const Entry& entry)
    {
        // Entries passed here come from CompositionOrder, which holds compositions alone, so
        // AsComposition has one to return. The reference stays good because no items are added any
        // more.
        Composition& comp = *project_->items[entry.index].AsComposition();
        std::optional<Node> layers = entry.node.Find("layers");
        if (!layers) {
            return;
        }
        for (size_t l = 0; l < layers->Size(); ++l) {
            // ReadLayer is given the number of layers in the file, not the number read so far, so
            // that an effect's layer parameter may refer to a layer further down.
            comp.layers.push_back(ReadLayer(layers->At(l), comp, layers->Size()));
        }
    }

    Layer ReadLayer(const Node& node, const Composition& comp, size_t layerCount)
    {
        node.ExpectObject({"name", "type", "source", "inPoint", "duration", "offset", "stretch", "hasAudio",
                           "hasVideo", "threeD", "streams", "effects"});
        Layer layer;
        if (std::optional<Node> name = node.Find("name")) {
            layer.name = name->String();
        }
        if (std::optional<Node> typeNode = node.Find("type")) {
            layer.type = ReadLayerType(*typeNode);
        }
        // These steps build on one another. The source settles sound, pictures and 3-D; the
        // streams are then worked out from the layer as it stands, so its type, source and
        // switches have to be in place before ReadLayerStreams.
        const Item* source = ReadLayerSource(node, layer);
        ReadLayerTimes(node, comp, source, layer);
        ReadLayerStreams(node, comp, source, layer);
        ReadLayerEffects(node, layerCount, layer);
        return layer;
    }

    LayerType ReadLayerType(const Node& typeNode)
    {
        std::string type = typeNode.String();
        const LayerTypeName* found = nullptr;
        for (const LayerTypeName& entry : kLayerTypeNames) {
            if (entry.name == type) {
                found = &entry;
            }
        }
        if (found == nullptr) {
            typeNode.Fail("unknown layer type " + Quoted(type) + " (av, light, camera, text)");
        }
        return found->type;
    }

    // The source and what the layer carries: sound, pictures, three dimensions. Returns the source item (null
    // for a layer without one).
    const Item* ReadLayerSource(const Node& node, Layer& layer)
    {
        const Item* source = nullptr;
        // Read before the type is looked at, so an id that names nothing or a folder is reported
        // as such even on a layer that may not have a source at all.
        layer.source = ReadSource(node);
        if (layer.type == LayerType::AudioVideo) {
            if (!layer.source) {
                node.Fail("an av layer needs a 'source'");
            }
            source = FindItem(*layer.source);
        } else if (layer.source) {
            node.Member("source").Fail("a " + std::string(kLayerTypeNames[static_cast<int>(layer.type)].name) +
                                       " layer has no source");
        }
        // For a composition as source, whether it has sound depends on its own layers. ReadItems
        // goes through CompositionOrder so that those layers are already filled in here. A layer
        // without a source gets no flags.
        uint32_t sourceFlags = source ? ItemFlags(*project_, *source) : 0;
        bool canAudio = (sourceFlags & kItemFlagHasAudio) != 0;
        bool canVideo = layer.type == LayerType::Text || (sourceFlags & kItemFlagHasVideo) != 0;
        layer.hasAudio = canAudio;
        layer.hasVideo = canVideo;
        // Both switches start as what the layer can carry, so the file needs them just to turn
        // something off. The two rows hold the field's name, the switch to write, whether true is
        // possible, and the word for the message.
        for (auto [key, flag, possible, carries] :
             {std::tuple{"hasAudio", &layer.hasAudio, canAudio, "sound"},
              std::tuple{"hasVideo", &layer.hasVideo, canVideo, "pictures"}}) {
            if (std::optional<Node> member = node.Find(key)) {
                bool wanted = member->Bool();
                if (wanted && !possible) {
                    member->Fail(std::string("the layer cannot carry ") + carries +
                                 (source ? ": its source " + Quoted(source->name) + " has none" : ""));
                }
                // A wanted but impossible switch has failed above, so what is refused here is
                // false where true is fixed: a text layer with "hasVideo" false. A light with
                // "hasVideo" false passes, since that is what it has anyway.
                if (layer.type != LayerType::AudioVideo && wanted != possible) {
                    member->Fail("a " + std::string(kLayerTypeNames[static_cast<int>(layer.type)].name) +
                                 " layer always has " + key + " " + (possible ? "true" : "false"));
                }
                *flag = wanted;
            }
        }
        bool lightOrCamera = layer.type == LayerType::Light || layer.type == LayerType::Camera;
        layer.threeD = lightOrCamera;
        if (std::optional<Node> threeD = node.Find("threeD")) {
            // The field is refused here even when it says true, as the layer's type has already
            // decided it.
            if (lightOrCamera) {
                threeD->Fail("lights and cameras are always 3-D; leave out 'threeD'");
            }
            layer.threeD = threeD->Bool();
            // Looks at `hasVideo` after the file's own switch was applied, so a layer with its
            // pictures turned off cannot be 3-D even if its source has some.
            if (layer.threeD && !layer.hasVideo) {
                threeD->Fail("a layer without pictures cannot be 3-D");
            }
        }
        return source;
    }

    // The layer's in point, offset, duration and stretch, which must keep its times within 32 bits.
    void ReadLayerTimes(const Node& node, const Composition& comp, const Item* source, Layer& layer)
    {
        layer.inPoint = Time{0, 1};
        layer.offset = Time{0, 1};
        if (std::optional<Node> in = node.Find("inPoint")) {
            layer.inPoint = ReadTime(*in);
        }
        if (std::optional<Node> offset = node.Find("offset")) {
            layer.offset = ReadTime(*offset);
        }
        if (std::optional<Node> duration = node.Find("duration")) {
            layer.duration = ReadPositiveTime(*duration, "duration");
        } else {
            // Without a "duration" the layer lasts as long as its source, or as long as the
            // composition if the source gives no positive length or there is none. A text layer in
            // a composition of 10 seconds gets 10 seconds.
            Time sourceDuration = source ? ItemDuration(*source) : Time{0, 1};
            layer.duration = sourceDuration.value > 0 ? sourceDuration : comp.duration;
        }
        if (std::optional<Node> stretch = node.Find("stretch")) {
            layer.stretch = ReadRatio(*stretch, "stretch");
        }
        // Worked out from the in point, offset, duration and stretch, so all four must be set by
        // now. An empty result means that the time does not fit. The end of the layer is tested as
        // well, both on its own clock and on the composition's, since a start and a length that
        // fit separately may not fit when added.
        std::optional<Time> compIn = LayerCompInPoint(layer);
        std::optional<Time> compDuration = LayerCompDuration(layer);
        if (!AddAtScale(layer.inPoint, layer.duration, layer.inPoint.scale) || !compIn || !compDuration ||
            !AddAtScale(*compIn, *compDuration, compIn->scale)) {
            node.Fail("the layer's in point, duration, offset and stretch give times beyond 32 bits");
        }
    }

    // Streams: every legal one at its default, then what the file gives.
    void ReadLayerStreams(const Node& node, const Composition& comp, const Item* source, Layer& layer)
    {
        std::optional<Size> sourceSize = source ? ItemSize(*source) : std::nullopt;
        layer.streams = DefaultLayerStreams(layer, comp.size, sourceSize);
        if (std::optional<Node> streams = node.Find("streams")) {
            streams->ExpectArray();
            std::set<int> given;
            for (size_t s = 0; s < streams->Size(); ++s) {
                Node entry = streams->At(s);
                entry.ExpectObject({"id", "value", "keyframes"});
                Node idNode = entry.Member("id");
                int64_t id = idNode.Integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                            "stream id");
                // The range test comes first and cuts the rest short, so an id too large for an
                // int is not narrowed. Within the range an empty name marks an id that stands for
                // no stream, which is reported differently from a known stream that this layer
                // does not have.
                if (id < 0 || id >= kLayerStreamIdCount || LayerStreamInfo(layer, static_cast<int>(id), comp.size,
                                                                           sourceSize).name.empty()) {
                    idNode.Fail("unknown stream id " + std::to_string(id));
                }
                StreamInfo info = LayerStreamInfo(layer, static_cast<int>(id), comp.size, sourceSize);
                if (!IsLayerStreamLegal(layer, static_cast<int>(id))) {
                    idNode.Fail("stream " + std::to_string(id) + " (" + Quoted(info.name) +
                                ") does not exist on this layer");
                }
                // Without this, a second entry for the same stream would overwrite the first in
                // silence.
                if (!given.insert(static_cast<int>(id)).second) {
                    idNode.Fail("stream " + std::to_string(id) + " (" + Quoted(info.name) + ") is given twice");
                }
                // Dereferencing the result of FindStream relies on DefaultLayerStreams having made
                // each stream that IsLayerStreamLegal accepts, so those two have to change
                // together. What the entry leaves out stays at its default.
                ReadStreamContent(entry, info, false, *layer.FindStream(static_cast<int>(id)));
            }
        }
    }

    void ReadLayerEffects(const Node& node, size_t layerCount, Layer& layer)
    {
        if (std::optional<Node> effects = node.Find("effects")) {
            effects->ExpectArray();
            // An empty "effects" array is accepted on a light or a camera.
            if (effects->Size() > 0 && layer.type != LayerType::AudioVideo && layer.type != LayerType::Text) {
                effects->Fail("lights and cameras take no effects");
            }
            for (size_t e = 0; e < effects->Size(); ++e) {
                layer.effects.push_back(ReadEffect(effects->At(e), layerCount));
            }
        }
    }

    Effect ReadEffect(const Node& node, size_t layerCount)
    {
        node.ExpectObject({"effect", "name", "params"});
        Node matchName = node.Member("effect");
        // Points into the project's registry, which was filled by Load before the items and is not
        // changed while layers are read, so the definition stays valid to the end of this method.
        const EffectDefinition* definition = project_->effects.FindByMatchName(matchName.String());
        if (definition == nullptr) {
            matchName.Fail("unknown effect " + Quoted(matchName.String()));
        }
        // Starts with the parameters that MakeEffect gives; the entries below replace those they
        // mention. The effect's parameters are taken to be in the same order as the definition's,
        // as one index is used for both.
        Effect effect = MakeEffect(*definition);
        if (std::optional<Node> name = node.Find("name")) {
            effect.name = name->String();
        }
        std::optional<Node> params = node.Find("params");
        if (!params) {
            return effect;
        }
        params->ExpectArray();
        std::set<int64_t> given;
        for (size_t p = 0; p < params->Size(); ++p) {
            Node entry = params->At(p);
            entry.ExpectObject({"index", "value", "keyframes"});
            Node indexNode = entry.Member("index");
            int64_t index = indexNode.Integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                              "parameter index");
            // Includes the input layer at 0, so an effect defined with three "params" has a count
            // of 4 and accepts the indexes 1 to 3.
            int64_t count = static_cast<int64_t>(definition->params.size());
            if (index == 0) {
                indexNode.Fail("parameter 0 is the layer the effect is applied to and is not set here");
            }
            if (index < 0 || index >= count) {
                indexNode.Fail("unknown parameter index " + std::to_string(index) + " of " +
                               Quoted(definition->name) + " (1 to " + std::to_string(count - 1) + ")");
            }
            const ParamDefinition& param = definition->params[static_cast<size_t>(index)];
            if (!given.insert(index).second) {
                indexNode.Fail("parameter " + std::to_string(index) + " (" + Quoted(param.name) + ") is given twice");
            }
            StreamInfo info = ParamStreamInfo(param, effect.name);
            // The range of a layer reference depends on the composition and cannot come from the
            // definition. In a composition of 3 layers, 0 to 3 are accepted and 4 is reported as
            // above the maximum.
            if (param.type == ParamType::Layer) {
                info.minimum = 0.0;
                info.maximum = static_cast<double>(layerCount);
            }
            ReadStreamContent(entry, info, TakesIntegers(param.type), effect.params[static_cast<size_t>(index)]);
        }
        return effect;
    }

    std::filesystem::path folder_;
    // The project being filled; not owned. Load sets it before the reading of items, which uses it
    // throughout.
    Project* project_ = nullptr;
    // In file order, one for each item. EntryOf, CompositionOrder and CheckParents all use
    // positions in this list to refer to items.
    std::vector<Entry> entries_;
    std::unordered_map<ItemId, size_t> entryById_;
};

// ---- Syntax --------------------------------------------------------------------------------------

// Thrown when reading a project would take more memory than it may.
struct MemoryProblem {
    std::string message;
};

// Reads the text once as a stream of events, without building anything, to find what the parser
// alone would report without a place: a member given twice in one object (JSON would silently
// keep the last) and a number beyond the range of a double. Each is thrown as a FileProblem at
// its JSON pointer; syntax errors are left to the parser. Linear in the text: every object keeps
// the set of its own keys only while it is open.
//
// It also counts the memory that reading the text takes (see ProjectReadingBytes) and throws a
// MemoryProblem as soon as the count passes `maxMemory`, before anything large is built.
class StrictReader : public nlohmann::json_sax<json> {
public:
    // `text` is counted too: it is held while the document is built.
    StrictReader(std::string_view text, std::optional<uint64_t> maxMemory)
        : maxMemory_(maxMemory), memory_(text.size())
    {
    }

    uint64_t memory() const { return memory_; }

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& text) override
    {
        // Counts the characters on top of the slot that Value() counts for the string as a value.
        Count(StringBytes(text.size()));
        return Value();
    }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override
    {
        // Comes before the new frame is pushed, so that the object is counted as an element of the
        // array around it. Afterwards the last frame would be the object's own, and pointers into
        // that array would be one too low.
        Value();
        Count(kContainerBytes);
        frames_.push_back(Frame{true, {}, {}, 0});
        return true;
    }
    bool key(string_t& key) override
    {
        Count(kMemberBytes + StringBytes(key.size()));
        Frame& frame = frames_.back();
        // Stored before the duplicate test, because Pointer() takes the last token from it. For
        // {"items":[{"id":1,"id":2}]} the problem is reported at /items/0/id.
        frame.key = key;
        if (!frame.keys.insert(key).second) {
            throw FileProblem{Pointer(), "the field " + Quoted(key) + " is given twice"};
        }
        return true;
    }
    bool end_object() override
    {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        Value();
        Count(kContainerBytes);
        frames_.push_back(Frame{false, {}, {}, 0});
        return true;
    }
    bool end_array() override
    {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override
    {
        // 406 is the library's id for a number too large to hold, as in 1e400. It arrives instead
        // of a number event, so Value() has not counted the element and that is made up for here:
        // in [1, 1e400] the count goes from 1 to 2 and the pointer becomes /1.
        if (e.id == 406) {
            // The element being read: the array's next index, or the member's key.
            if (!frames_.empty() && !frames_.back().object) {
                ++frames_.back().count;
            }
            throw FileProblem{Pointer(), "the number " + token + " is beyond the range of a double"};
        }
        return false;  // the parser's own reading reports it with its line and column
    }

private:
    struct Frame {
        bool object = false;
        std::set<std::string> keys;
        std::string key;
        // Elements begun so far in an array, so the current one has the index count - 1. Objects
        // leave it at 0 and use `key` instead.
        size_t count = 0;
    };

    // What the parsed document holds, counted generously: every value a slot of its container,
    // doubled for the room a growing container keeps; every object member its key besides; every
    // array and object its own block; every string too long to live inside its slot its
    // characters. Each heap block is counted with the allocator's overhead.
    static constexpr uint64_t kBlockOverhead = 16;
    static constexpr uint64_t kValueBytes = 2 * sizeof(json);
    static constexpr uint64_t kMemberBytes = 2 * sizeof(std::string);
    static constexpr uint64_t kContainerBytes = sizeof(std::vector<json>) + kBlockOverhead;
    // A string of up to 15 characters adds nothing beyond its slot. One of 16 adds 16 + 1 + 16 =
    // 33 bytes: the characters, the terminator and the overhead of the block.
    static uint64_t StringBytes(size_t length) { return length < 16 ? 0 : length + 1 + kBlockOverhead; }

    // The project built from the document is smaller than the document, so reading takes at
    // most twice the document's count at its peak, while both are held.
    void Count(uint64_t bytes)
    {
        // Doubled for the document and the project together: a string value of 20 characters adds
        // 2 * 37 = 74 bytes besides its slot. Reaching the limit exactly still passes. Without a
        // limit this is a plain counter, which is how ProjectReadingBytes uses it.
        memory_ += 2 * bytes;
        if (maxMemory_ && memory_ > *maxMemory_) {
            throw MemoryProblem{"reading it would take more than the " + std::to_string(*maxMemory_) +
                                " bytes of memory the host may use (its memory limit)"};
        }
    }

    bool Value()
    {
        Count(kValueBytes);
        if (!frames_.empty() && !frames_.back().object) {
            ++frames_.back().count;
        }
        return true;
    }
    std::string Pointer() const
    {
        std::string pointer;
        // Goes from the outermost container inwards, taking the last key of an object and the
        // current index of an array. An array must have begun an element before this is called, or
        // count - 1 would wrap around.
        for (const Frame& frame : frames_) {
            pointer += "/" + (frame.object ? EscapePointerToken(frame.key) : std::to_string(frame.count - 1));
        }
        return pointer;
    }

    std::vector<Frame> frames_;
    std::optional<uint64_t> maxMemory_;
    uint64_t memory_ = 0;
};

// Parses the text, refusing a member given twice and a number out of range (FileProblem, at their
// place); lets the parser's own syntax errors through.
json ParseStrict(std::string_view text, const ProjectLimits& limits)
{
    // The first pass throws repeated members, oversized numbers and too much memory before
    // anything is built. Its result is ignored on purpose: after a syntax error it merely returns
    // false, and json::parse then meets the same error and throws it with its position. `maxBytes`
    // plays no part here.
    StrictReader reader(text, limits.maxMemory);
    json::sax_parse(text.begin(), text.end(), &reader);
    return json::parse(text.begin(), text.end());
}

std::string Where(const std::string& pointer)
{
    return pointer.empty() ? "(top level)" : pointer;
}

// ---- Places in the text --------------------------------------------------------------------------

// "LINE:COLUMN" of the byte at `offset`, both counted from 1 (columns in bytes).
std::string LineColumn(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(offset);
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), end, '\n'));
    // The search starts one byte before the offset, so a newline at the offset itself still
    // belongs to the line it ends. Offset 0 is set apart because offset - 1 would wrap around.
    const size_t lineStart = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    const size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return std::to_string(line) + ":" + std::to_string(column);
}

// Finds where the value at a JSON pointer begins in a text that parses, by walking the text along
// the pointer's tokens and skipping everything beside them. Only a problem's report uses it, so it
// reads the text once more rather than keeping every value's place while loading.
class PlaceFinder {
public:
    // Holds a view, so the text must outlive the finder.
    explicit PlaceFinder(std::string_view text) : text_(text) {}

    std::optional<size_t> Find(const std::string& pointer) const
    {
        size_t at = SkipSpace(0);
        size_t start = 1;
        // For "/items/2" the tokens are "items" and "2", and `start` then stands at 9, past the
        // size of 8. Using <= and not < lets "/" or "/a/" yield its last, empty token, which is a
        // legal key. The empty pointer skips the loop and gives the start of the top value.
        while (start <= pointer.size() && !pointer.empty()) {
            size_t end = pointer.find('/', start);
            if (end == std::string::npos) end = pointer.size();
            std::optional<size_t> next = Child(at, Unescape(pointer.substr(start, end - start)));
            if (!next) return std::nullopt;
            at = *next;
            start = end + 1;
        }
        return at;
    }

private:
    static std::string Unescape(std::string_view token)
    {
        // Read once from left to right, so that "~01" becomes "~1" and is not turned further into
        // a slash.
        std::string out;
        for (size_t i = 0; i < token.size(); ++i) {
            if (token[i] == '~' && i + 1 < token.size()) {
                out += token[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                out += token[i];
            }
        }
        return out;
    }

    size_t SkipSpace(size_t at) const
    {
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) {
            ++at;
        }
        return at;
    }

    // Past the string that begins at `at`; its text, with the simple escapes undone, in `out`.
    size_t SkipString(size_t at, std::string* out) const
    {
        // Begins after the opening quote. A backslash is dropped and the character behind it taken
        // without a look, so an escaped quote does not end the string. The result is one past the
        // closing quote.
        for (++at; at < text_.size() && text_[at] != '"'; ++at) {
            if (text_[at] == '\\' && at + 1 < text_.size()) {
                ++at;
            }
            if (out) *out += text_[at];
        }
        return at + 1;
    }

    // Past the value that begins at `at`.
    size_t SkipValue(size_t at) const
    {
        if (at >= text_.size()) return at;
        if (text_[at] == '"') return SkipString(at, nullptr);
        if (text_[at] != '{' && text_[at] != '[') {
            // Numbers, true, false and null have no closing mark; they end at a comma, a closing
            // bracket or white space.
            while (at < text_.size() && text_[at] != ',' && text_[at] != '}' && text_[at] != ']' &&
                   text_[at] != ' ' && text_[at] != '\n' && text_[at] != '\t' && text_[at] != '\r') {
                ++at;
            }
            return at;
        }
        // Both kinds of bracket share one depth, which is enough in a text that parses, because
        // they are then properly nested.
        int depth = 0;
        for (; at < text_.size(); ++at) {
            const char c = text_[at];
            if (c == '"') {
                // Strings are passed over whole so that a bracket inside one does not change the
                // depth. The 1 is taken off because the loop adds it again.
                at = SkipString(at, nullptr) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return at + 1;
            }
        }
        return at;
    }

    // Where the member `token` of the object, or the element `token` of the array, at `at` begins.
    std::optional<size_t> Child(size_t at, const std::string& token) const
    {
        // A pointer that leads into a plain value has nowhere to go; the report then does without
        // a line and column.
        if (at >= text_.size() || (text_[at] != '{' && text_[at] != '[')) return std::nullopt;
        const bool object = text_[at] == '{';
        size_t index = 0;
        at = SkipSpace(at + 1);
        while (at < text_.size() && text_[at] != '}' && text_[at] != ']') {
            bool match = false;
            if (object) {
                std::string key;
                at = SkipSpace(SkipString(at, &key));
                at = SkipSpace(at + 1);  // the colon
                match = key == token;
            } else {
                // Elements are matched by their decimal index, in the form that Node::At and
                // StrictReader::Pointer write. Counting from 0 goes on until the token matches or
                // the array ends.
                match = std::to_string(index++) == token;
            }
            if (match) return at;
            // Skips the value that did not match along with its comma, so that the next round
            // starts at a key or an element.
            at = SkipSpace(SkipValue(at));
            if (at < text_.size() && text_[at] == ',') at = SkipSpace(at + 1);
        }
        return std::nullopt;
    }

    std::string_view text_;
};

}  // namespace

uint64_t ProjectReadingBytes(std::string_view text)
{
    // Uses the same reader as ParseStrict, so the figure is the one that loading holds against its
    // limit. Without a limit it cannot throw a MemoryProblem. For a text with a syntax error the
    // count stops where the reader does.
    StrictReader reader(text, std::nullopt);
    try {
        json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const FileProblem&) {
        // Counted up to the problem; loading refuses the text anyway.
    }
    return reader.memory();
}

bool FitsProjectLimits(std::string_view text, const ProjectLimits& limits, std::string& why)
{
    // The size is tested first because it costs nothing, while counting memory means reading the
    // whole text. `why` is set just when the answer is false.
    if (text.size() > limits.maxBytes) {
        why = "its text would take " + std::to_string(text.size()) + " bytes, more than the " +
              std::to_string(limits.maxBytes) + " bytes a project file may hold";
        return false;
    }
    if (limits.maxMemory) {
        const uint64_t memory = ProjectReadingBytes(text);
        // The same comparison as in StrictReader::Count, so a text that passes here is not refused
        // for its memory when it is loaded with the same limit.
        if (memory > *limits.maxMemory) {
            why = "reading it would take " + std::to_string(memory) + " bytes of memory, more than the " +
                  std::to_string(*limits.maxMemory) + " bytes the host may use (its memory limit)";
            return false;
        }
    }
    return true;
}

bool ParseProject(std::string_view text, const std::filesystem::path& path, Project& project,
                  std::string& error, const ProjectLimits& limits)
{
    std::string file = path.string();
    // The order of the handlers matters at the end: json::parse_error derives from std::exception,
    // so it has to be caught before the general one, or syntax errors would lose their line and
    // column.
    try {
        json document = ParseStrict(text, limits);
        // Filled apart from the caller's project and moved over at the very end, so a load that
        // fails at any point leaves `project` as it was. The document stays alive throughout,
        // which the Nodes inside the Loader need.
        Project loaded;
        Loader(detail::ProjectFolder(path)).Load(Node(document, ""), loaded);
        project = std::move(loaded);
        return true;
    } catch (const MemoryProblem& problem) {
        error = file + ": " + problem.message;
    } catch (const FileProblem& problem) {
        // The line and column where the value at fault begins, then its JSON pointer.
        const std::optional<size_t> place = PlaceFinder(text).Find(problem.pointer);
        error = file + (place ? ":" + LineColumn(text, *place) : std::string()) + ": " + Where(problem.pointer) +
                ": " + problem.message;
    } catch (const json::parse_error& e) {
        // The parser counts bytes read; the last one is where it stopped.
        const size_t offset = e.byte > 0 ? std::min<size_t>(e.byte - 1, text.size()) : 0;
        std::string detail = e.what();
        size_t at = detail.find("column ");
        at = at == std::string::npos ? std::string::npos : detail.find(": ", at);
        if (at != std::string::npos) {
            detail = detail.substr(at + 2);
        }
        error = file + ":" + LineColumn(text, offset) + ": JSON syntax error: " + detail;
    } catch (const std::exception& e) {
        // Takes what the handlers above do not, such as a failed allocation, so that it ends in a
        // false result with a message instead of leaving the function.
        error = file + ": " + e.what();
    }
    return false;
}

bool LoadProject(const std::filesystem::path& path, Project& project, std::string& error,
                 const ProjectLimits& limits)
{
    std::string text;
    // The text is parsed just when reading the file succeeded; otherwise `error` is what
    // ReadRegularFile put there. The limit on bytes is applied at this step, the one on memory
    // inside ParseProject.
    return ReadRegularFile(path, limits.maxBytes, "project", text, error) &&
           ParseProject(text, path, project, error, limits);
}

}  // namespace host
