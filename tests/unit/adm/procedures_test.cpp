// The plug-in's procedures on items: trackers with their action codes and default tracking, draw
// procedures with default drawing, init procedures, and painting from another thread's requests.
#include <atomic>
#include <thread>

#include "adm_test_support.h"

namespace adm_test {
namespace {

// Writes one line for each call with the action, the item point and, where they apply, the key and
// Shift. It then returns the result of DefaultTrack, so the item still reacts as its kind does and
// its notification is not held back.
ADMBoolean LogTrack(ADMItemRef item, ADMTrackerRef tracker)
{
    ADMPoint p{};
    S().tracker->GetPoint(tracker, &p);
    const ADMAction action = S().tracker->GetAction(tracker);
    std::string line = "track " + std::to_string(action) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    if (action == kADMKeyDownAction) line += " key " + std::to_string(S().tracker->GetVirtualKey(tracker));
    if (S().tracker->GetModifiers(tracker) & kADMShiftModifier) line += " shift";
    Log().push_back(line);
    return S().item->DefaultTrack(item, tracker);
}

// Neither calls DefaultTrack nor returns true, so the press and release have no effect on the
// button and no change is notified.
ADMBoolean SwallowTrack(ADMItemRef, ADMTrackerRef)
{
    return false;
}

// Keeps the tracker beyond the call it was passed to, so that the test can show what using it
// afterwards does.
ADMTrackerRef gKeptTracker = nullptr;

ADMBoolean KeepTracker(ADMItemRef item, ADMTrackerRef tracker)
{
    gKeptTracker = tracker;
    return S().item->DefaultTrack(item, tracker);
}

TEST_F(AdmTest, TrackerGetsPressMovesAndReleaseInOrderWithItemPoints)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef frame = MakeItem(dialog, 1, kADMFrameType, Rect(20, 30, 120, 90));
    S().item->SetTrackProc(frame, LogTrack);

    // With no button held, the move is logged as action -1. The moves during the drag below are
    // action 1.
    host::adm::MoveMouse(frame, {5, 6}, std::nullopt);
    // Two steps from {10, 10} to {-20, 70} put the first move halfway, at -5,40, and the second at
    // the end. The release repeats the end point. The frame is 100 by 60, so both of its last
    // points lie outside it.
    host::adm::Drag(frame, {10, 10}, {-20, 70}, 2, host::adm::Button::Left, kADMShiftModifier);
    host::adm::Click(frame, ADMPoint{1, 1}, host::adm::Button::Right);
    host::adm::Key(frame, VK_LEFT);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "track -1 5,6",
                         "track 2 10,10 shift",
                         "track 1 -5,40 shift",
                         "track 1 -20,70 shift",  // a drag outside the item keeps its points
                         "track -2 -20,70 shift",
                         "track 3 0,0 key 37",  // right buttons are not tracked
                     }));
}

TEST_F(AdmTest, DefaultTrackingIsTheKindsBehaviourAndATrackerMayWithholdIt)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef passing = MakeItem(dialog, 1, kADMTextPushButtonType, Rect(0, 0, 60, 20));
    ADMItemRef swallowing = MakeItem(dialog, 2, kADMTextPushButtonType, Rect(0, 30, 60, 50));
    S().item->SetTrackProc(passing, LogTrack);
    S().item->SetTrackProc(swallowing, SwallowTrack);
    // Without a point the click goes to the middle of the item, so the 60 by 20 button logs 30,10
    // for both press and release. The swallowing button leaves no line at all, as its tracker logs
    // nothing and no notification follows.
    host::adm::Click(passing);
    host::adm::Click(swallowing);
    EXPECT_EQ(Log(), (std::vector<std::string>{"track 2 30,10", "track -2 30,10",
                                               "notify 1 " kADMUserChangedNotifier}));

    S().item->SetTrackProc(passing, KeepTracker);
    host::adm::Click(passing);
    // The counter is read first and compared as a difference, so refusals from earlier calls do
    // not matter.
    const size_t refused = host::adm::RefusedCalls();
    // Using the kept tracker after its call is refused: it answers 0 and adds one to the refused
    // calls.
    EXPECT_EQ(S().tracker->GetAction(gKeptTracker), 0) << "a tracker lives only during its call";
    EXPECT_EQ(host::adm::RefusedCalls(), refused + 1);
}

// Draws the default look first and the red corner second; the other way round, the default look
// would cover the corner. The brush is made anew for each paint and has to be deleted each time,
// or GDI objects would pile up.
void PaintRed(ADMItemRef item, ADMDrawerRef drawer)
{
    Log().push_back("draw");
    S().item->DefaultDraw(item, drawer);
    HDC dc = S().item->GetDrawerDC(drawer);
    const RECT corner{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &corner, red);
    DeleteObject(red);
}

TEST_F(AdmTest, DrawProcedurePaintsOverTheDefaultLookOnEveryPaint)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef button = MakeItem(dialog, 1, kADMTextPushButtonType, Rect(10, 10, 70, 30), "Go");
    S().item->SetDrawProc(button, PaintRed);
    // The first pump delivers the paint of the new window. Invalidate only asks for another one,
    // which the second pump delivers, hence two "draw" lines.
    winlite::PumpMessages();
    S().item->Invalidate(button);
    winlite::PumpMessages();
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw", "draw"}));

    winlite::Image image;
    ASSERT_TRUE(winlite::CaptureWindow(S().item->GetWindowRef(button), image));
    EXPECT_EQ(image.pixels[0], RGB(255, 0, 0));
    // Pixels are stored row by row, so this is x 6 in row 15: inside the button, but outside the 4
    // by 4 red corner.
    EXPECT_EQ(image.pixels[static_cast<size_t>(image.width) * 15 + 6], GetSysColor(COLOR_BTNFACE))
        << "the default look under the corner";
}

// Runs inside the dialog's Create and already adds an item, so the dialog must be usable by then.
// Returning kADMNoErr lets the creation go on.
ADMErr InitWithChild(ADMDialogRef dialog)
{
    const ADMRect r = Rect(0, 0, 50, 20);
    S().item->Create(dialog, 7, kADMTextPushButtonType, &r, nullptr, nullptr);
    return kADMNoErr;
}

// Logs the item's ID before failing, which shows that the item already has its ID when its init
// procedure runs.
ADMErr FailingItemInit(ADMItemRef item)
{
    Log().push_back("init " + std::to_string(S().item->GetID(item)));
    return kADMError;
}

TEST_F(AdmTest, InitProceduresRunAtCreationAndTheirErrorUndoesIt)
{
    ADMDialogRef dialog = S().dialog->Create("Init", 0, 0, InitWithChild, nullptr, kADMHiddenDialogOption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(S().dialog->CountItems(dialog), 1);
    EXPECT_NE(S().dialog->GetItem(dialog, 7), nullptr);

    const ADMRect r = Rect(0, 30, 50, 50);
    // The error makes Create return null, and the item is gone from the dialog: the count below is
    // still 1, the button from InitWithChild. The log shows that the procedure did run.
    EXPECT_EQ(S().item->Create(dialog, 8, kADMSliderType, &r, FailingItemInit, nullptr), nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"init 8"}));
    EXPECT_EQ(S().dialog->CountItems(dialog), 1);
    EXPECT_EQ(S().item->Create(dialog, 9, "ADM No Such Type", &r, nullptr, nullptr), nullptr);
    EXPECT_NE(host::adm::LastRefusal().find("unknown item kind"), std::string::npos);
}

TEST_F(AdmTest, AnotherThreadRelabelsAndInvalidatesWhileTheInterfacePaints)
{
    ADMDialogRef dialog = MakeDialog();
    ADMItemRef label = MakeItem(dialog, 1, kADMTextStaticType, Rect(0, 0, 120, 16), "Frame: 0");
    // Written by the playback thread and read by this one, so it has to be atomic. It is set after
    // the last SetText and Invalidate, so the loop below keeps handling messages while the thread
    // is making its requests.
    std::atomic<bool> done{false};
    std::thread playback([&] {
        for (int i = 1; i <= 200; ++i) {
            S().item->SetText(label, ("Frame: " + std::to_string(i)).c_str());
            S().item->Invalidate(label);
        }
        done = true;
    });
    while (!done) winlite::PumpMessages();
    playback.join();
    // The loop may end before the last request has been handled, so the queue is emptied once more
    // after the thread has finished.
    winlite::PumpMessages();
    char text[32];
    S().item->GetText(label, text, sizeof text);
    EXPECT_STREQ(text, "Frame: 200");
    // The text is kept by the item and also by its window, and both must have reached the last
    // label, "Frame: 200".
    GetWindowTextA(S().item->GetWindowRef(label), text, sizeof text);
    EXPECT_STREQ(text, "Frame: 200") << "the item window's text is the item's";
}

}  // namespace
}  // namespace adm_test
