// A successful call of TestFunction allocates nothing: not in the engine,
// not in the host.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host_state.h"
#include "lua_run.h"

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

TEST(AllocationTest, SuccessfulCallsAllocateNothing) {
  HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
  lua_State* L = host.lua();
  ASSERT_EQ(runLua(L,
                   "require('vesk') "
                   "function calls(n) for i = 1, n do TestFunction(i, 2) end end "
                   "calls(1000)"),
            "");
  const std::size_t engineBefore = host.allocations();
  const std::size_t heapBefore = gHeapAllocations;
  lua_getglobal(L, "calls");
  lua_pushinteger(L, 100000);
  ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0) << lua_tostring(L, -1);
  EXPECT_EQ(host.allocations() - engineBefore, 0u) << "engine allocations in 100000 calls";
  EXPECT_EQ(gHeapAllocations - heapBefore, 0u) << "heap allocations in 100000 calls";
}

}  // namespace
