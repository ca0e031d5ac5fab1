// The stream tree: the catalogue of the animatable layer streams and effect parameters of every
// layer of the composition chosen in the source panel, the selection of keyframe targets it
// yields, the description of that selection in the main dialog's target label, and the check that
// the project still matches the tree.
//
// The tree's levels: one entry per layer ("source - (layer)", with the layer's name as the host
// shows it: its source's name while it was not renamed; a layer without a source by its name
// alone), under it "Properties" (the layer streams that can vary, by identifier) and "Effects" (one
// entry per effect, holding its animatable parameters, parameter groups nested to any depth); a
// multi-dimensional stream holds its dimension entries ("X Only", "Y Only", "Z Only" or "Left
// Only", "Right Only"). Only stream entries carry a non-zero StreamRef.
//
// An effect's entry shows the effect's own name, as the layer shows it, where a person renamed it,
// and the installed effect's name otherwise. Entries of one layer's effects that still read the
// same ("Slider Control" twice) each get " #N" after their text, N the effect's position on the
// layer counted from 1, the numbering of the host's keyframe text; an entry whose text is unique
// keeps it as it is. Only the texts tell effects apart: what an entry addresses is the effect's
// index either way.
//
// A StreamRef has 8 bits for the layer index and for the effect index, and reads a parameter index
// of 255 as a multi-dimensional layer stream, so the tree offers only what it can address without
// ambiguity: the first 256 layers of a composition, the first 256 effects of a layer, and no
// parameter with index 255 or above 65535. A one-dimensional layer stream with identifier 0 on
// layer 0 would pack to 0 ("no stream") and is not offered either.
#pragma once

#include <cstdint>

#include "plugin/keyframes/stream_targets.h"
#include "sdk/adm.h"
#include "sdk/aegp.h"

inline constexpr int32_t kMaxTreeLayers = 256;
inline constexpr int32_t kMaxTreeEffects = 256;
// Entry texts are read into buffers of these sizes for labels and comparisons, and for the
// dimension letter.
inline constexpr int32_t kEntryTextSize = 99;
inline constexpr int32_t kDimensionTextSize = 19;
// Texts compare equal when their first 30 characters match regardless of letter case.
inline constexpr int32_t kComparedCharacters = 30;

// Bits 0-15 the low 16 bits of paramIndex, bits 16-23 the low 8 bits of layerIndex, bits 24-31
// the low 8 bits of streamIndex.
StreamRef PackStreamRef(uint32_t paramIndex, uint32_t layerIndex, uint32_t streamIndex);
void UnpackStreamRef(StreamRef ref, uint16_t& paramIndex, uint8_t& layerIndex,
                     uint8_t& streamIndex);
// A reference whose low 16 bits are 0 or 255 denotes a layer stream, any other an effect parameter.
bool IsLayerStreamRef(StreamRef ref);

// A text of at most 23 characters unchanged; a longer one as its first 19 characters and "...".
// `out` holds at least 24 bytes.
void ShortenForLabel(const char* text, char* out, int32_t size);

// Empties the tree and fills it again from the host for the chosen composition; on the visible tree
// it first empties the selection. OnStreamTreeNotify becomes the handler of every entry. Returns
// false when a host call failed (reported, and the tree left as far as it got).
bool BuildStreamTree(ADMItemRef treeItem);

// The toolkit calls it for every click on an entry: the whole selection is rebuilt from the tree's
// current selection and the target label updated.
void OnStreamTreeNotify(ADMListEntryRef clickedEntry, ADMNotifierRef notifier);

// True when the two trees differ in their leaves (texts compared over their first 30 characters,
// regardless of letter case) or their top-level entries (the whole texts, and the layer each
// stands for, so that a layer deleted and another added in its place is a change).
bool StreamTreesDiffer(ADMItemRef a, ADMItemRef b);

// Rebuilds the hidden reference tree and compares it with the visible one. When they differ the
// visible tree is rebuilt (the selection emptied), the target label reads "No Stream Selected" and
// the result is true. `failed` is set when a host call failed and was reported; nothing is compared
// after a failed reference build.
bool CheckProjectChange(bool& failed);
bool CheckProjectChange();

// The message of a project found changed under a selection.
inline constexpr char kProjectChangedMessage[] =
    "Project change detected. Please re-select streams.";

// True when the visible tree's top-level entries `a` and `b` hold the same entries: as many
// leaves, each with the same whole text and addressing the same stream or parameter index apart
// from the layer, so that what is written for one layer's entry lands on the same kind of stream
// on the other.
bool SameLayerLayout(int32_t a, int32_t b);

// Sets the main dialog's target label.
void SetTargetLabel(const char* text);

// The composition chosen in the source panel's popup; false when none is chosen.
bool ChosenCompositionItem(AEGP_ItemH& item);
