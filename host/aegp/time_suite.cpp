// PF AE Adv Time Suite 1: the active composition's time display and times formatted as the host
// shows them.
#include <cmath>

#include "host/aegp/host_state.h"

namespace host::aegp {
namespace {

// Without an active composition the host shows times as non-drop timecode at 30 frames per second.
struct DisplayContext {
    FrameRate rate{30, 1};
    TimeDisplay display = TimeDisplay::NonDropTimecode;
};

DisplayContext ActiveDisplay(HostState& s)
{
    DisplayContext context;
    if (Item* item = s.ActiveItem()) {
        if (const Composition* comp = item->AsComposition()) {
            context.rate = comp->frameRate;
            context.display = comp->timeDisplay;
        }
    }
    return context;
}

PF_Err PF_GetTimeDisplayPref(PF_TimeDisplayPref* pref, A_long* startingFrame)
{
    return Serve("PF_GetTimeDisplayPref", [&](HostState& s) -> A_Err {
        if (!pref || !startingFrame) return s.Refuse("PF_GetTimeDisplayPref", "no place for the preference");
        const DisplayContext context = ActiveDisplay(s);
        *pref = PF_TimeDisplayPref{};
        pref->displayMode = context.display == TimeDisplay::Frames ? PF_TimeDisplay_FRAMES
                                                                   : PF_TimeDisplay_TIMECODE;
        pref->timebase = static_cast<A_u_char>(std::min(255.0, std::round(ToDouble(context.rate))));
        pref->nonDropFrame = context.display == TimeDisplay::DropFrameTimecode ? 0 : 1;
        pref->framesPerFoot = 16;
        // The project's compositions number their frames from 0.
        *startingFrame = 0;
        return A_Err_NONE;
    });
}

PF_Err PF_FormatTimeActiveItem(A_long value, A_u_long scale, PF_Boolean duration, A_char* text)
{
    // A duration is shown the same way as a time: frames count from 0.
    return Serve("PF_FormatTimeActiveItem", [&](HostState& s) -> A_Err {
        if (!text) return s.Refuse("PF_FormatTimeActiveItem", "no buffer for the text");
        if (scale == 0) return s.Refuse("PF_FormatTimeActiveItem", "a time with scale 0");
        const DisplayContext context = ActiveDisplay(s);
        CopyName(FormatTime(Time{value, scale}, context.rate, context.display), text, PF_MAX_TIME_LEN + 1);
        return A_Err_NONE;
    });
}

const PF_AdvTimeSuite1 kAdvTimeSuite1 = {PF_GetTimeDisplayPref, PF_FormatTimeActiveItem};

}  // namespace

SuiteDefinition AdvTimeSuiteDefinition()
{
    return {kPFAdvTimeSuite,
            kPFAdvTimeSuiteVersion1,
            &kAdvTimeSuite1,
            {"PF_GetTimeDisplayPref", "PF_FormatTimeActiveItem"}};
}

}  // namespace host::aegp
