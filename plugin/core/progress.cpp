/*
 * Keeps one progress window in gData->dialogs and reuses it for later work. SetProgressMessage has
 * to come first, because it alone creates the window; until then OpenProgress and SetProgressValue
 * return without effect. CloseProgress only hides the window, so its references stay valid for the
 * next message. All four functions read gData unchecked.
 */
#include "plugin/core/progress.h"

#include "plugin/core/global_data.h"
#include "sdk/adm.h"
#include "sdk/win32.h"

namespace {

const char kProgressDialogName[] = "Stand By...";
constexpr ADMInt32 kProgressWidth = 200;
constexpr ADMInt32 kHeightMade = 60;
constexpr ADMInt32 kHeightWithBar = 45;
// The text ends at 25 and the bar spans 27 to 43, so a height of 25 cuts the bar off and 45 holds
// it.
constexpr ADMInt32 kHeightTextOnly = 25;  // the bar lies outside the window
constexpr ADMInt32 kCentredText = 1;

}  // namespace

void SetProgressMessage(const char* text, bool withBar)
{
    const ADMDialogSuite5* dialogSuite = gData->adm.dialog;
    const ADMItemSuite5* itemSuite = gData->adm.item;
    DialogRefs& refs = gData->dialogs;
    if (!dialogSuite || !itemSuite) {
        return;
    }
    // A failed creation leaves the reference null, so the next message tries again.
    if (!refs.progressDialog) {
        refs.progressDialog = dialogSuite->Create(
            kProgressDialogName, 0, kADMNoticeFloatingDialogStyle, nullptr, nullptr, 0);
        if (!refs.progressDialog) {
            return;
        }
        // Hidden before it is sized and filled; OpenProgress shows it later.
        dialogSuite->Show(refs.progressDialog, false);
        dialogSuite->Size(refs.progressDialog, kProgressWidth, kHeightMade);
        const ADMRect textBounds = {0, 5, 200, 25};
        const ADMRect barBounds = {0, 27, 200, 43};
        refs.progressText = itemSuite->Create(refs.progressDialog, kProgressTextId,
                                              kADMTextStaticType, &textBounds, nullptr, nullptr);
        refs.progressBar = itemSuite->Create(refs.progressDialog, kProgressBarId,
                                             kADMProgressBarType, &barBounds, nullptr, nullptr);
        // With limits of 0 and 1 a fraction needs no scaling: 0.25 stands a quarter of the way
        // along.
        itemSuite->SetMinFloatValue(refs.progressBar, 0.0f);
        itemSuite->SetMaxFloatValue(refs.progressBar, 1.0f);
        itemSuite->SetJustify(refs.progressText, kCentredText);
        dialogSuite->Update(refs.progressDialog);
    }
    itemSuite->SetText(refs.progressText, text);
    dialogSuite->Update(refs.progressDialog);
    // The size is set on every call, since the previous message may have used the other layout.
    // Resetting the bar clears the value left by earlier work.
    if (withBar) {
        dialogSuite->Size(refs.progressDialog, kProgressWidth, kHeightWithBar);
        itemSuite->SetFloatValue(refs.progressBar, 0.0f);
    } else {
        dialogSuite->Size(refs.progressDialog, kProgressWidth, kHeightTextOnly);
    }
}

void OpenProgress()
{
    const ADMDialogSuite5* dialogSuite = gData->adm.dialog;
    if (!dialogSuite || !gData->dialogs.progressDialog) {
        return;
    }
    dialogSuite->Show(gData->dialogs.progressDialog, true);
    dialogSuite->Update(gData->dialogs.progressDialog);
}

void SetProgressValue(float fraction)
{
    const ADMItemSuite5* itemSuite = gData->adm.item;
    if (!itemSuite || !gData->dialogs.progressBar) {
        return;
    }
    itemSuite->SetFloatValue(gData->dialogs.progressBar, fraction);
    itemSuite->Invalidate(gData->dialogs.progressBar);
    // The work that moves the bar keeps the host busy: the bar is repainted now, not when the
    // host next waits for input.
    if (gData->adm.dialog && gData->dialogs.progressDialog) {
        gData->adm.dialog->Update(gData->dialogs.progressDialog);
    }
}

void CloseProgress()
{
    const ADMDialogSuite5* dialogSuite = gData->adm.dialog;
    // This may be null when no window was made; both pauses still run then, so the caller waits
    // either way.
    ADMDialogRef progress = gData->dialogs.progressDialog;
    // The pauses keep a short notice readable and let the host settle before the window goes.
    Sleep(100);
    if (dialogSuite && progress) {
        dialogSuite->Show(progress, false);
    }
    Sleep(100);
    if (dialogSuite && progress) {
        dialogSuite->Update(progress);
    }
}
