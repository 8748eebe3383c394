// A successful call of TestFunction allocates nothing: not in the engine,
// not in the host.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host_state.h"
#include "lua_run.h"
#include "tested_tree.h"

namespace {
std::atomic<std::size_t> gHeapAllocations{0};
}  // namespace

// Every C++ allocation of this test program is counted. The replacements
// pair malloc with free; GCC, seeing an inlined delete of a new-expression,
// would call that a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  ++gHeapAllocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// The engine's allocations in a state, counted around the allocator the
// state has.
struct EngineAllocations {
  lua_Alloc allocator = nullptr;
  void* data = nullptr;
  std::size_t count = 0;

  void countIn(lua_State* thread) {
    allocator = lua_getallocf(thread, &data);
    lua_setallocf(thread, allocate, this);
  }
  static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* counter = static_cast<EngineAllocations*>(self);
    if (block == nullptr && newSize > 0) ++counter->count;
    return counter->allocator(counter->data, block, oldSize, newSize);
  }
};

TEST(AllocationTest, SuccessfulCallsAllocateNothing) {
  EngineAllocations engine;  // outlives the state, which frees through it
  HostState host{testedSearch()};
  lua_State* L = host.lua();
  engine.countIn(L);
  ASSERT_EQ(runLua(L,
                   "require('vesk') "
                   "function calls(n) for i = 1, n do TestFunction(i, 2) end end "
                   "calls(1000)"),
            "");
  ASSERT_GT(engine.count, 0u) << "the counter sees none of the engine's allocations";
  const std::size_t engineBefore = engine.count;
  const std::size_t heapBefore = gHeapAllocations;
  lua_getglobal(L, "calls");
  lua_pushinteger(L, 100000);
  ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0) << lua_tostring(L, -1);
  EXPECT_EQ(engine.count - engineBefore, 0u) << "engine allocations in 100000 calls";
  EXPECT_EQ(gHeapAllocations - heapBefore, 0u) << "heap allocations in 100000 calls";
}

}  // namespace
