// script_compiler tests: the private heap.
#include "base/heap.h"

#include <cstdint>

#include "api/fixture.h"
#include "base/heap_test_access.h"
#include "base/msgid.h"

namespace pvrc::testing {
namespace {

using HeapTest = CompilerTest;

TEST_F(HeapTest, CapGivesFatalOutOfMemory) {
  HeapTestAccess::setcap(HeapTestAccess::used() + 64);
  EXPECT_TRUE(Heap::charge(64));
  EXPECT_FALSE(Heap::charge(1));
  EXPECT_TRUE(state().stop);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kOutOfMemory);
  EXPECT_EQ(messages()[0].text, "内存不足");
  // What is given back can be charged again; more than the cap never.
  Heap::release(64);
  EXPECT_TRUE(Heap::charge(64));
  Heap::release(SIZE_MAX);
  EXPECT_EQ(HeapTestAccess::used(), 0u);
  EXPECT_FALSE(Heap::charge(SIZE_MAX));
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
  ASSERT_NE(PvrcCreate(nullptr, nullptr), nullptr);
  EXPECT_TRUE(Heap::exists());
}

}  // namespace
}  // namespace pvrc::testing
