// The standard look: a sample dialog with an item of every kind, made only through the suites, is
// painted and compared pixel for pixel with tests/fixtures/adm/sample_dialog.png.
//
// To regenerate the picture after a deliberate change of the look, run
//     TACTLINE_REGENERATE_FIXTURES=1 build/default/tests/adm_tests --gtest_filter='Snapshot*'
// and look at the new file before committing it.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "adm_test_support.h"

namespace adm_test {
namespace {

// Built on the source directory fixed at compile time, so the picture is found whatever directory
// the tests are run from.
const std::string kFixture = std::string(TACTLINE_SOURCE_DIR) + "/tests/fixtures/adm/sample_dialog.png";

// Reads the file through libpng's simplified interface into the same pixel form that a window
// capture has. On failure it returns false before touching the image.
bool ReadPng(const std::string& path, winlite::Image& image)
{
    // libpng requires the structure to be zeroed and its version set before the first call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Set after the header is read and before the buffer is sized: PNG_IMAGE_SIZE depends on the
    // format, and libpng converts whatever the file holds to these four bytes per pixel.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, which the 4 * i indexing below relies on. No
    // background is needed because the alpha channel is kept, and no colour map because the format
    // has none.
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return false;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The fourth byte, alpha, is left out, so only colours are compared. Pixel 2, for example,
        // takes bytes 8, 9 and 10.
        image.pixels[i] = RGB(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
    }
    return true;
}

// One item of every kind, with the states that change a look: on and off, chosen, disabled,
// expanded and selected.
ADMDialogRef BuildSampleDialog()
{
    const Suites& s = S();
    // The dialog is created hidden and shown only at the end, once all items and their states are
    // in place.
    ADMDialogRef dialog = s.dialog->Create("Sample", 0, kADMFloatingDialogStyle, nullptr, nullptr,
                                           kADMHiddenDialogOption);
    s.dialog->Size(dialog, 320, 240);
    s.dialog->SetText(dialog, "Sample");
    // The IDs run from 1 to 12. Radio buttons and push buttons appear twice, to show on beside off
    // and enabled beside disabled.
    auto make = [&](ADMInt32 id, ADMItemType kind, ADMRect r, const char* text) {
        ADMItemRef item = s.item->Create(dialog, id, kind, &r, nullptr, nullptr);
        s.item->SetText(item, text);
        return item;
    };
    make(1, kADMFrameType, Rect(4, 4, 156, 80), "Frame");
    ADMItemRef radioA = make(2, kADMTextRadioButtonType, Rect(10, 20, 150, 34), "Radio on");
    make(3, kADMTextRadioButtonType, Rect(10, 36, 150, 50), "Radio off");
    make(4, kADMTextStaticType, Rect(10, 56, 150, 70), "Static text");
    s.item->SetBooleanValue(radioA, true);

    ADMItemRef check = make(5, kADMTextCheckBoxType, Rect(164, 8, 310, 24), "Check box");
    s.item->SetBooleanValue(check, true);
    ADMItemRef spin = make(6, kADMSpinEditType, Rect(164, 30, 230, 48), "");
    s.item->SetItemStyle(spin, 4);
    // The value has a fraction, so the picture also covers how decimals are shown.
    s.item->SetFloatValue(spin, 42.5f);
    ADMItemRef popup = make(7, kADMScrollingPopupListType, Rect(164, 54, 310, 75), "");
    ADMListRef list = s.item->GetList(popup);
    s.entry->SetText(s.list->InsertEntry(list, 0), "Alpha");
    ADMEntryRef beta = s.list->InsertEntry(list, 1);
    s.entry->SetText(beta, "Beta");
    // Choosing the second entry makes the closed popup show Beta, so the picture would reveal a
    // popup that simply shows its first entry.
    s.entry->Select(beta, true);

    ADMItemRef slider = make(8, kADMSliderType, Rect(8, 90, 150, 98), "");
    // No range is set here, so the position of the thumb also depends on the default range, as the
    // filled part of the progress bar below does.
    s.item->SetIntValue(slider, 30);
    make(9, kADMTextPushButtonType, Rect(164, 84, 236, 102), "Push");
    ADMItemRef disabled = make(10, kADMTextPushButtonType, Rect(240, 84, 310, 102), "Disabled");
    s.item->Enable(disabled, false);
    ADMItemRef progress = make(11, kADMProgressBarType, Rect(8, 108, 150, 124), "");
    s.item->SetFloatValue(progress, 0.4f);

    ADMItemRef tree = make(12, kADMHierarchyListBoxType, Rect(8, 132, 310, 232), "");
    ADMHierarchyListRef top = s.item->GetHierarchyList(tree);
    ADMListEntryRef layer1 = s.tree->InsertEntry(top, kADMEndOfList);
    s.treeEntry->SetText(layer1, "Layer 1");
    // An entry has no children until a child list is made for it, so this has to come before the
    // entries below it are inserted.
    ADMHierarchyListRef children = s.treeEntry->CreateChildList(layer1);
    ADMListEntryRef properties = s.tree->InsertEntry(children, kADMEndOfList);
    s.treeEntry->SetText(properties, "Properties");
    s.treeEntry->Select(properties, true);
    s.treeEntry->SetText(s.tree->InsertEntry(children, kADMEndOfList), "Effects");
    // Layer 1 has to be open for its children to be painted, including the selected Properties
    // row.
    s.treeEntry->Expand(layer1, true);
    ADMListEntryRef layer2 = s.tree->InsertEntry(top, kADMEndOfList);
    s.treeEntry->SetText(layer2, "Layer 2");
    // This child has no text and Layer 2 is never expanded here. It gives Layer 2 something to
    // hold, so the picture has a closed parent beside the open one.
    s.tree->InsertEntry(s.treeEntry->CreateChildList(layer2), kADMEndOfList);

    s.dialog->Show(dialog, true);
    return dialog;
}

TEST_F(AdmTest, SnapshotOfEveryKindMatchesTheStoredPicture)
{
    ADMDialogRef dialog = BuildSampleDialog();
    ASSERT_NE(dialog, nullptr);
    // Only the presence of the variable counts, so even TACTLINE_REGENERATE_FIXTURES=0 rewrites
    // the picture.
    if (std::getenv("TACTLINE_REGENERATE_FIXTURES")) {
        std::filesystem::create_directories(std::filesystem::path(kFixture).parent_path());
        std::string error;
        ASSERT_TRUE(host::adm::SnapshotDialog(dialog, kFixture, error)) << error;
        // Leaves the test at this point and reports it as skipped, so a run that writes the
        // picture does not count as one that compared it.
        GTEST_SKIP() << "wrote " << kFixture;
    }
    // Lets the dialog and its items paint before the capture is taken.
    winlite::PumpMessages();
    winlite::Image actual;
    ASSERT_TRUE(winlite::CaptureWindow(S().dialog->GetWindowRef(dialog), actual));
    winlite::Image expected;
    ASSERT_TRUE(ReadPng(kFixture, expected)) << "cannot read " << kFixture;
    // Both sizes must agree before the loop runs, because it uses the same index for both pixel
    // arrays. ASSERT stops the test here; with EXPECT, a smaller stored picture would be read past
    // its end.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        if (actual.pixels[i] != expected.pixels[i]) {
            // The old count is tested before it is raised, so only the first differing pixel sets
            // the position.
            if (!differing++) {
                // Turns the index back into a position, as pixels are stored row by row: at a
                // width of 320, index 645 is x 5, y 2.
                firstX = static_cast<int>(i % actual.width);
                firstY = static_cast<int>(i / actual.width);
            }
        }
    }
    if (differing) {
        std::string error;
        const std::string written = std::string(TACTLINE_BINARY_DIR) + "/adm_sample_dialog_actual.png";
        // The picture is saved before FAIL, which returns from the test. It goes to the build
        // directory, so the stored picture stays as it is and the two can be compared.
        winlite::SaveImagePng(actual, written, error);
        FAIL() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
               << "); this run's picture is " << written;
    }
}

}  // namespace
}  // namespace adm_test
