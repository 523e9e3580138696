// script_compiler tests: the private heap.
#include "base/heap.h"

#include <cstdint>

#include "api/fixture.h"
#include "base/msgid.h"

namespace pvrc::testing {
namespace {

using HeapTest = CompilerTest;

TEST_F(HeapTest, RecordsAreZeroFilledAlignedAndDistinct) {
  auto* a = static_cast<unsigned char*>(Heap::alloc(10));
  auto* b = static_cast<unsigned char*>(Heap::alloc(Heap::kInitialSize + 5));  // a block of its own
  auto* c = static_cast<unsigned char*>(Heap::alloc(3));
  ASSERT_TRUE(a && b && c);
  for (auto* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
  for (size_t i = 0; i < Heap::kInitialSize + 5; ++i) ASSERT_EQ(b[i], 0) << i;
  a[9] = 1;
  EXPECT_EQ(c[0], 0);
  Heap::free(nullptr);
  Heap::free(a);
}

TEST_F(HeapTest, CapGivesFatalOutOfMemory) {
  Heap::setcap(Heap::used() + 64);
  EXPECT_NE(Heap::alloc(64), nullptr);
  EXPECT_EQ(Heap::alloc(1), nullptr);
  EXPECT_TRUE(state().stop);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kOutOfMemory);
  EXPECT_EQ(messages()[0].text, "内存不足");
}

TEST_F(HeapTest, OverflowingArrayFails) {
  EXPECT_EQ(Heap::allocarray<uint64_t>(SIZE_MAX / 4), nullptr);
  EXPECT_EQ(messages().size(), 1u);
}

int g_resets = 0;
void countreset() { ++g_resets; }

TEST_F(HeapTest, DestroyRunsResetsAndEndsTheHeap) {
  g_resets = 0;
  Heap::atdestroy(&countreset);
  Heap::atdestroy(&countreset);
  EXPECT_EQ(PvrcDestroy(nullptr), 0);
  EXPECT_EQ(g_resets, 1);
  EXPECT_FALSE(Heap::exists());
  EXPECT_EQ(PvrcDestroy(nullptr), 1);  // nothing left to destroy
  EXPECT_EQ(Heap::alloc(8), nullptr);  // no heap: out of memory
  EXPECT_EQ(messages().back().id, msg::kOutOfMemory);
  ASSERT_NE(PvrcCreate(nullptr, nullptr), nullptr);
  EXPECT_NE(Heap::alloc(8), nullptr);
}

}  // namespace
}  // namespace pvrc::testing
