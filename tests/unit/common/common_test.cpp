// The library winlite and the Windows host share: the exact bytes of a PNG, the quoting of
// transcript texts at their edges, and the answers a person gives when none is queued.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/modal.h"
#include "common/png.h"
#include "common/transcript.h"
#include "tests/support/png_bytes.h"

namespace {

// These pixels give these bytes (8-bit RGB, default filters and compression), into memory and
// into a file alike; the Windows build checks the same bytes under Wine.
TEST(CommonPngTest, ThePixelsGiveTheseBytesInMemoryAndInAFile)
{
    const common::Image image = png_bytes::Picture();
    const std::string expected = png_bytes::kPictureHex;

    std::string bytes;
    std::string error;
    ASSERT_TRUE(common::EncodeImagePng(image, "memory.png", bytes, error)) << error;
    EXPECT_EQ(png_bytes::Hex(bytes), expected);

    std::vector<unsigned char> rgb;
    ASSERT_TRUE(common::ImageToRgb(image, "file.png", rgb, error)) << error;
    EXPECT_EQ(rgb, (std::vector<unsigned char>{255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 0, 0, 0,
                                               255, 255, 255}));
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string cause;
    ASSERT_TRUE(common::WriteRgbPng(file, image.width, image.height, rgb.data(), cause)) << cause;
    std::rewind(file);
    std::string written;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) written += static_cast<char>(c);
    std::fclose(file);
    EXPECT_EQ(png_bytes::Hex(written), expected);
}

TEST(CommonTranscriptTest, LineBreaksAtTheEdgesOfATextAreEachOneBreak)
{
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"", ""},
        {"end\r", "end\\n"},
        {"\r\r\n", "\\n\\n"},
        {"\n\r", "\\n\\n"},
        {"\r\n\r\n", "\\n\\n"},
        {"\\\"", "\\\\\\\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::EscapeTranscriptText(c.text), c.quoted) << c.text;
    }
}

class CommonModalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        common::ClearTranscript();
        common::ClearAnswers();
    }
};

// With nothing queued a person may answer; a button the box does not have gives its default, and a
// queued answer is taken without asking anyone.
TEST_F(CommonModalTest, APersonAnswersABoxOnlyWithItsOwnButtons)
{
    const struct {
        unsigned int type;
        std::optional<int> queued;
        std::optional<int> person;
        int answer;
        const char* line;
    } cases[] = {
        {common::kBoxYesNo, std::nullopt, common::kAnswerNo, common::kAnswerNo,
         "box \"Q\" \"Sure?\" yesno -> no"},
        {common::kBoxYesNo, std::nullopt, common::kAnswerCancel, common::kAnswerYes,
         "box \"Q\" \"Sure?\" yesno -> yes"},
        {common::kBoxYesNoCancel, std::nullopt, std::nullopt, common::kAnswerYes,
         "box \"Q\" \"Sure?\" yesnocancel -> yes"},
        {common::kBoxOkCancel, common::kAnswerOk, common::kAnswerCancel, common::kAnswerOk,
         "box \"Q\" \"Sure?\" okcancel -> ok"},
        // A kind that is not offered (MB_RETRYCANCEL) is a box with one OK button.
        {5, common::kAnswerCancel, std::nullopt, common::kAnswerOk,
         "box \"Q\" \"Sure?\" ok -> ok (queued cancel does not fit)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        common::ClearTranscript();
        if (c.queued) common::QueueMessageBoxAnswer(*c.queued);
        int asked = 0;
        const auto person = [&]() -> std::optional<int> {
            ++asked;
            return c.person;
        };
        EXPECT_EQ(common::AnswerMessageBox("Q", "Sure?", c.type, person), c.answer);
        EXPECT_EQ(asked, c.queued ? 0 : 1);
        EXPECT_EQ(common::Transcript(), std::vector<std::string>{c.line});
    }
}

TEST_F(CommonModalTest, APersonChoosesFromAMenuOnlyWhatItOffers)
{
    const std::vector<std::string> items = {"Play", "-", "Zoom"};
    const std::set<unsigned int> choosable = {4, 9};
    const struct {
        std::optional<unsigned int> queued;
        std::optional<unsigned int> person;
        unsigned int chosen;
    } cases[] = {
        {std::nullopt, 9u, 9},
        {std::nullopt, 5u, 0},
        {std::nullopt, std::nullopt, 0},
        {4u, 9u, 4},
        {7u, 9u, 0},
    };
    for (const auto& c : cases) {
        common::ClearTranscript();
        if (c.queued) common::QueueMenuAnswer(*c.queued);
        int asked = 0;
        const auto person = [&]() -> std::optional<unsigned int> {
            ++asked;
            return c.person;
        };
        EXPECT_EQ(common::AnswerPopupMenu(items, choosable, person), c.chosen);
        EXPECT_EQ(asked, c.queued ? 0 : 1);
        EXPECT_EQ(common::Transcript(),
                  std::vector<std::string>{"popup \"Play|-|Zoom\" -> " + std::to_string(c.chosen)});
    }
}

}  // namespace
