// Property lists decoded from bytes: a good one, and one broken in each way the loader checks.
#include <gtest/gtest.h>

#include "host/loader/pipl.h"

namespace {

using namespace host::loader;

// The defaults give a list that both decoding and ReadGeneralPlugin accept. The order matters to
// the tests below: the entry is last, so pop_back removes it, and the name is at index 1.
Pipl GoodList(const char* kind = "AEgx", const char* entry = "GPMain_Beatbind")
{
    Pipl pipl;
    pipl.properties = {
        {"8BIM", "kind", 0, FourCharData(kind)},
        {"8BIM", "name", 0, PascalStringData("Beatbind10")},
        {"8BIM", "catg", 0, PascalStringData("General Plugin")},
        {"8BIM", "vers", 0, U32Data(0x00030000)},
        {"8BIM", "wx86", 0, CStringData(entry)},
    };
    return pipl;
}

TEST(Pipl, TheLayoutOfAGeneralPluginsList)
{
    const std::vector<uint8_t> bytes = EncodePipl(GoodList());
    // Header, then the first property: vendor and key reversed, id 0, length 4, "xgEA".
    const std::vector<uint8_t> start = {1, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'M', 'I', 'B', '8', 'd', 'n', 'i',
                                        'k', 0, 0, 0, 0, 4, 0, 0, 0, 'x', 'g', 'E', 'A'};
    // Must stop the test on failure, because the next line builds a range that reaches
    // start.size() bytes into the data.
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + start.size()), start);
    // 10 bytes of header; properties of 16 + 4, 16 + 12, 16 + 16, 16 + 4 and 16 + 16 bytes.
    EXPECT_EQ(bytes.size(), 10u + 20 + 28 + 32 + 20 + 32);

    Pipl decoded;
    std::string error;
    ASSERT_TRUE(DecodePipl(bytes, decoded, error)) << error;
    GeneralPluginInfo info;
    ASSERT_TRUE(ReadGeneralPlugin(decoded, info, error)) << error;
    EXPECT_EQ(info.name, "Beatbind10");
    EXPECT_EQ(info.category, "General Plugin");
    EXPECT_EQ(info.version, 0x00030000u);
    EXPECT_EQ(info.entry, "GPMain_Beatbind");
    const std::vector<std::string> lines = {
        "8BIM kind 0 \"AEgx\"",        "8BIM name 0 \"Beatbind10\"", "8BIM catg 0 \"General Plugin\"",
        "8BIM vers 0 0x00030000",      "8BIM wx86 0 \"GPMain_Beatbind\"",
    };
    EXPECT_EQ(DescribePipl(decoded), lines);
}

struct Broken {
    const char* what;
    std::vector<uint8_t> bytes;
    // Selects the stage that must refuse the list: DecodePipl when false, ReadGeneralPlugin when
    // true.
    bool decodes;        // the layout is sound, only the contents are wrong
    const char* problem;  // a part of the message
};

// Takes the bytes by value, so the caller's good list stays intact for the next case. An offset
// outside the list throws from at().
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

// Drops n bytes from the end of a copy; n must not exceed the size, or the unsigned subtraction
// wraps.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n)
{
    bytes.resize(bytes.size() - n);
    return bytes;
}

TEST(Pipl, BrokenListsAreRefusedWithThePlaceAndTheProblem)
{
    const std::vector<uint8_t> good = EncodePipl(GoodList());
    Pipl noEntry = GoodList();
    noEntry.properties.pop_back();
    Pipl unterminated = GoodList();
    // Four bytes keep the length a multiple of 4, so the list still decodes and just the missing
    // zero is wrong.
    unterminated.properties.back().data = {'G', 'P', 'M', 'a'};
    Pipl longName = GoodList();
    // The length byte claims 40 characters where three follow.
    longName.properties[1].data = {40, 'B', 'e', 'a'};
    // Offsets into the good list: the first word is at 0, the version at 2, the count at 6, and
    // the low byte of the first property's length at 10 + 12 = 22. Fifty properties of at least 16
    // bytes would need 800, but 132 follow the header. Cutting 4 bytes leaves the last property,
    // at 142 - 32 = 110, with 12 of its declared 16.
    const Broken cases[] = {
        {"short header", {1, 0, 0}, false, "shorter than its 10-byte header"},
        {"first word", Patched(good, 0, 2), false, "byte 0: the first word is 2"},
        {"list version", Patched(good, 2, 1), false, "byte 2: list version 1"},
        {"count", Patched(good, 6, 50), false, "50 properties cannot fit"},
        {"length not a multiple of 4", Patched(good, 22, 3), false, "data length 3 is not a multiple of 4"},
        {"data past the end", Cut(good, 4), false, "property 5 (8BIM wx86) at byte 110: its 16 bytes of data run past the end"},
        {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }(), false, "1 bytes follow"},
        {"kind", EncodePipl(GoodList("eFKT")), true, "kind \"eFKT\" is not a general plug-in"},
        {"no entry", EncodePipl(noEntry), true, "no \"wx86\" property"},
        {"unterminated entry", EncodePipl(unterminated), true, "not zero-terminated"},
        {"empty entry", EncodePipl(GoodList("AEgx", "")), true, "entry name is empty"},
        {"name length", EncodePipl(longName), true, "\"name\" property's length byte"},
    };
    for (const Broken& c : cases) {
        // A new list and message for each case, so that no text from an earlier case can satisfy
        // the search below.
        Pipl pipl;
        std::string error;
        const bool decoded = DecodePipl(c.bytes, pipl, error);
        EXPECT_EQ(decoded, c.decodes) << c.what << ": " << error;
        // Both stages write to the same error string, so the one search after this block serves
        // either kind of failure.
        if (decoded) {
            GeneralPluginInfo info;
            EXPECT_FALSE(ReadGeneralPlugin(pipl, info, error)) << c.what;
        }
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
