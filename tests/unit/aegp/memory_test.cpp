// Memory blocks: names, nested locks, the budget, dumps and leaks.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "aegp_fixture.h"

namespace aegp_test {
namespace {

class MemoryTest : public HostTest {
protected:
    // A budget of 1000 bytes lets the tests reach the limit with a few small blocks.
    host::aegp::HostOptions Options() override
    {
        host::aegp::HostOptions options;
        options.memoryLimit = 1000;
        return options;
    }

    // Allocates under the test's plug-in id and checks the result against `expected`, so a refusal
    // can be stated in one line. The caller has to free the block it gets.
    AEGP_MemHandle New(const char* name, AEGP_MemSize size, A_Err expected = A_Err_NONE)
    {
        AEGP_MemHandle handle = nullptr;
        EXPECT_EQ(memory_->AEGP_NewMemHandle(plugin_, name, size, AEGP_MemFlag_NONE, &handle), expected);
        return handle;
    }
};

TEST_F(MemoryTest, LocksNestAndKeepTheAddress)
{
    AEGP_MemHandle handle = New("Global Data", 64);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(memory_->AEGP_LockMemHandle(handle, &first), A_Err_NONE);
    ASSERT_EQ(memory_->AEGP_LockMemHandle(handle, &second), A_Err_NONE);
    EXPECT_EQ(first, second);
    // New blocks are zero-filled even without the clear flag.
    const std::vector<uint8_t> zeros(64, 0);
    EXPECT_EQ(std::memcmp(first, zeros.data(), 64), 0);

    EXPECT_EQ(memory_->AEGP_UnlockMemHandle(handle), A_Err_NONE);
    // One of two locks has been undone, so the count is 1. This test's block is the only live one,
    // hence index 0.
    EXPECT_EQ(host_->LiveMemoryBlocks().at(0).locks, 1);
    EXPECT_EQ(memory_->AEGP_UnlockMemHandle(handle), A_Err_NONE);
    EXPECT_EQ(memory_->AEGP_UnlockMemHandle(handle), A_Err_PARAMETER);  // not locked any more

    AEGP_MemSize size = 0;
    EXPECT_EQ(memory_->AEGP_GetMemHandleSize(handle, &size), A_Err_NONE);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(memory_->AEGP_FreeMemHandle(handle), A_Err_NONE);
    EXPECT_EQ(memory_->AEGP_FreeMemHandle(handle), A_Err_PARAMETER);  // stale
    // `first` still holds the old address before this call, so finding null afterwards proves that
    // a refused lock clears its output.
    EXPECT_EQ(memory_->AEGP_LockMemHandle(handle, &first), A_Err_PARAMETER);
    EXPECT_EQ(first, nullptr);
}

TEST_F(MemoryTest, ABlockInTheMemoryOfAFreedOneIsZeroToo)
{
    // The second round can get the memory the first one filled with 0xAB, so leftover bytes would
    // show up there. It also needs the first block's room back, as two blocks of 600 exceed the
    // budget of 1000.
    for (int round = 0; round < 2; ++round) {
        AEGP_MemHandle handle = New("Spectrum Data", 600);
        void* address = nullptr;
        ASSERT_EQ(memory_->AEGP_LockMemHandle(handle, &address), A_Err_NONE);
        const auto* bytes = static_cast<const uint8_t*>(address);
        EXPECT_TRUE(std::all_of(bytes, bytes + 600, [](uint8_t b) { return b == 0; })) << round;
        std::memset(address, 0xAB, 600);
        // The block is freed with its lock still held, which the host accepts.
        EXPECT_EQ(memory_->AEGP_FreeMemHandle(handle), A_Err_NONE);
    }
}

TEST_F(MemoryTest, TheBudgetRefusesWhatDoesNotFitAndFreeingMakesRoom)
{
    AEGP_MemHandle a = New("Spectrum Data", 600);
    // 600 + 401 is 1001, one byte over. The next block brings the total to exactly 1000, after
    // which even a single byte is refused.
    New("Output Data", 401, A_Err_ALLOC);
    AEGP_MemHandle b = New("Output Data", 400);  // exactly up to the limit
    New("Tiny", 1, A_Err_ALLOC);
    ASSERT_EQ(memory_->AEGP_FreeMemHandle(a), A_Err_NONE);
    // Freeing the first block leaves 400 bytes in use, so 600 fit again.
    AEGP_MemHandle c = New("Tiny", 600);
    EXPECT_NE(c, nullptr);
    EXPECT_FALSE(diagnostics_.empty());
    memory_->AEGP_FreeMemHandle(b);
    memory_->AEGP_FreeMemHandle(c);
}

TEST_F(MemoryTest, DumpsTheNewestLiveBlockOfAName)
{
    void* address = nullptr;
    AEGP_MemHandle older = New("Spectrum Data", 4);
    memory_->AEGP_LockMemHandle(older, &address);
    std::memcpy(address, "old!", 4);
    // The two blocks share a name but differ in length, so the dump must take both its bytes and
    // its size from the right one.
    AEGP_MemHandle newer = New("Spectrum Data", 3);
    memory_->AEGP_LockMemHandle(newer, &address);
    std::memcpy(address, "new", 3);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host_->ReadNewestMemoryBlock("Spectrum Data", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    // With the newer block gone, the older one becomes the newest of that name. Its lock is never
    // undone, which is why the leak line below reports locks=1.
    memory_->AEGP_FreeMemHandle(newer);
    ASSERT_TRUE(host_->ReadNewestMemoryBlock("Spectrum Data", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old!");
    EXPECT_FALSE(host_->ReadNewestMemoryBlock("Output Data", bytes));

    // A block left at quit is a leak, listed with its size and locks.
    const std::vector<std::string> leaks = host_->LeakLines();
    EXPECT_NE(std::find(leaks.begin(), leaks.end(), "leak memory \"Spectrum Data\" bytes=4 locks=1"),
              leaks.end());
    memory_->AEGP_FreeMemHandle(older);
}

TEST_F(MemoryTest, RefusesBadArguments)
{
    // The handle starts as a non-null value, so the null check after the refused allocation shows
    // that the host cleared it.
    AEGP_MemHandle handle = reinterpret_cast<AEGP_MemHandle>(&handle);
    // An id one above the plug-in's own is not accepted as the owner of a block.
    EXPECT_EQ(memory_->AEGP_NewMemHandle(plugin_ + 1, "x", 1, 0, &handle), A_Err_PARAMETER);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(memory_->AEGP_NewMemHandle(plugin_, nullptr, 1, 0, &handle), A_Err_PARAMETER);
    EXPECT_EQ(memory_->AEGP_NewMemHandle(plugin_, "x", 1, 0, nullptr), A_Err_PARAMETER);
    // A handle of another kind is not a memory handle.
    EXPECT_EQ(memory_->AEGP_FreeMemHandle(reinterpret_cast<AEGP_MemHandle>(Item("Main"))), A_Err_PARAMETER);
}

}  // namespace
}  // namespace aegp_test

namespace aegp_test {
namespace {

TEST(DefaultMemoryLimit, IsHalfOfThePhysicalMemoryAndAtLeast64MiB)
{
    // Both factors are widened before multiplying, so the product is computed in 64 bits.
    const uint64_t physical = static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                              static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t limit = host::aegp::DefaultMemoryLimit();
    // The shift gives 67108864 bytes. A machine with 8 GiB gets a limit of 4 GiB; below 128 MiB of
    // memory, half would be less than the minimum and the minimum applies.
    EXPECT_EQ(limit, std::max<uint64_t>(physical / 2, uint64_t{64} << 20));
}

}  // namespace
}  // namespace aegp_test
