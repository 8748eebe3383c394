// Checks a built module library against the host's binary interface, knowing
// that interface only from its published facts: slot numbers, the offset of
// the interface pointer in the state record and the calling conventions. It
// deliberately shares no declaration with the module's own headers, so a
// wrong slot or offset there shows up here.
//
// usage: conformance_test LIBRARY
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "module_library.h"
#include "process_memory.h"
#include "sanitizers.h"

namespace {

// AddressSanitizer keeps freed memory in quarantine on purpose, so the
// process's memory is no measure of leaks under it.
constexpr bool kFreedMemoryIsKept = VESK_TEST_ASAN == 1;

// The published layout.
constexpr int kSlotCount = 55;
constexpr std::size_t kLuaBaseOffset = sizeof(void*) == 8 ? 120 : 72;
constexpr std::size_t kRecordSize = kLuaBaseOffset + sizeof(void*);

// The slots the module has business with.
enum Slot : int {
  kSetTable = 7,
  kPushString = 29,
  kPushCFunction = 32,
  kPushSpecial = 38,
  kCheckNumber = 44,
  kSetState = 50,
};

constexpr int kSpecialGlob = 0;
constexpr int kSpecialEnv = 1;

using Entry = ModuleLibrary::Entry;
using SlotFunction = void (*)();

// Member functions are __thiscall on 32-bit Windows: the object comes in ECX
// and the callee pops its stack arguments. Everywhere else the object is an
// ordinary first argument, so a free function taking it first is a slot.
#if defined(_WIN32) && !defined(_WIN64)
#define SLOT_CALL __attribute__((thiscall))
constexpr bool kSlotsPopTheirArguments = true;
#else
#define SLOT_CALL
constexpr bool kSlotsPopTheirArguments = false;
#endif

// One host call as the module made it.
struct Call {
  Call(int slot, const void* object, long long number = 0, const void* pointer = nullptr,
       std::string text = {}, unsigned length = 0)
      : slot(slot),
        object(object),
        number(number),
        pointer(pointer),
        text(std::move(text)),
        length(length) {}

  int slot;
  const void* object;
  long long number;     // the int argument
  const void* pointer;  // the pointer argument
  std::string text;     // the string PushString was handed
  unsigned length;      // the length PushString was handed

  bool operator==(const Call&) const = default;
};

std::string describe(const Call& call) {
  char text[256];
  std::snprintf(text, sizeof text,
                "slot %d on %p (number %lld, pointer %p, text \"%s\", length %u)", call.slot,
                call.object, call.number, call.pointer, call.text.c_str(), call.length);
  return text;
}

// How a failing CheckNumber leaves the module's frames.
enum class Raise {
  kCxxException,  // as the engine does on Linux, and what C++ code meets everywhere
  kLongJump,      // on Windows: the C runtime's longjmp, which unwinds by the system's tables
};

struct HostError {};

// The interface object: the slot table pointer first, as every supported
// compiler lays out a class with virtual functions and no data, then what
// the recorder needs. The module only ever sees the first word.
struct RawInterface {
  const SlotFunction* table;
  std::vector<Call>* log;
  int failAt = 0;  // the CheckNumber position that fails, 0 for none
  Raise raise = Raise::kCxxException;
  std::jmp_buf* jump = nullptr;
  Entry pushed = nullptr;  // what PushCFunction was handed last
};

void record(RawInterface* self, Call call) {
  call.object = self;
  self->log->push_back(std::move(call));
}

// The slots the test provides. GCC applies __thiscall to a function that is
// not a member as asked, but under -Wpedantic says so for each one.
#if defined(_WIN32) && !defined(_WIN64)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
struct Slots {
  // Every slot the module has no business with: recorded as such, so the
  // comparison with the expected calls fails. Where the callee pops the
  // arguments, a slot that does not know them cannot return: the test ends.
  template <int N>
  static SLOT_CALL void unexpectedSlot(RawInterface* self) {
    record(self, {N, nullptr, -1});
    if (kSlotsPopTheirArguments) {
      std::printf("not ok - the module called slot %d, which it has no business with\n", N);
      std::fflush(stdout);
      std::_Exit(1);
    }
  }

  static SLOT_CALL void setTable(RawInterface* self, int stackPos) {
    record(self, {kSetTable, nullptr, stackPos});
  }

  static SLOT_CALL void pushString(RawInterface* self, const char* value, unsigned length) {
    record(self, {kPushString, nullptr, 0, value, value != nullptr ? value : "(null)", length});
  }

  static SLOT_CALL void pushCFunction(RawInterface* self, Entry function) {
    self->pushed = function;
    record(self, {kPushCFunction, nullptr, 0, reinterpret_cast<const void*>(function)});
  }

  static SLOT_CALL void pushSpecial(RawInterface* self, int which) {
    record(self, {kPushSpecial, nullptr, which});
  }

  static SLOT_CALL double checkNumber(RawInterface* self, int stackPos) {
    record(self, {kCheckNumber, nullptr, stackPos});
    if (stackPos == self->failAt) {
      if (self->raise == Raise::kLongJump) std::longjmp(*self->jump, 1);
      throw HostError{};
    }
    return 1.5;
  }

  static SLOT_CALL void setState(RawInterface* self, void* state) {
    record(self, {kSetState, nullptr, 0, state});
  }
};
#if defined(_WIN32) && !defined(_WIN64)
#pragma GCC diagnostic pop
#endif

template <typename Function>
SlotFunction slot(Function function) {
  return reinterpret_cast<SlotFunction>(function);
}

template <std::size_t... N>
std::vector<SlotFunction> makeTable(std::index_sequence<N...>) {
  std::vector<SlotFunction> table = {slot(&Slots::unexpectedSlot<static_cast<int>(N)>)...};
  table[kSetTable] = slot(&Slots::setTable);
  table[kPushString] = slot(&Slots::pushString);
  table[kPushCFunction] = slot(&Slots::pushCFunction);
  table[kPushSpecial] = slot(&Slots::pushSpecial);
  table[kCheckNumber] = slot(&Slots::checkNumber);
  table[kSetState] = slot(&Slots::setState);
  return table;
}

const std::vector<SlotFunction>& slotTable() {
  static const std::vector<SlotFunction> table = makeTable(std::make_index_sequence<kSlotCount>());
  return table;
}

// Memory pages, for the guard around the state record.
#ifdef _WIN32
std::size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}
unsigned char* mapPages(std::size_t size) {
  return static_cast<unsigned char*>(
      VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}
void protectPages(unsigned char* at, std::size_t size, bool readable) {
  DWORD old;
  VirtualProtect(at, size, readable ? PAGE_READONLY : PAGE_NOACCESS, &old);
}
void unmapPages(unsigned char* at, std::size_t) { VirtualFree(at, 0, MEM_RELEASE); }
#else
std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
unsigned char* mapPages(std::size_t size) {
  void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : static_cast<unsigned char*>(at);
}
void protectPages(unsigned char* at, std::size_t size, bool readable) {
  mprotect(at, size, readable ? PROT_READ : PROT_NONE);
}
void unmapPages(unsigned char* at, std::size_t size) { munmap(at, size); }
#endif

// Where the record under test sits, for the fault report.
const unsigned char* gRecordStart = nullptr;

void reportFault(const void* address, bool write) {
  const auto* at = static_cast<const unsigned char*>(address);
  if (gRecordStart != nullptr && at >= gRecordStart - 4096 && at < gRecordStart + 8192) {
    std::fprintf(stderr,
                 "not ok - the module %s the state record at offset %lld; only the interface "
                 "pointer at offset %zu may be read\n",
                 write ? "wrote to" : "read", static_cast<long long>(at - gRecordStart),
                 kLuaBaseOffset);
  } else {
    std::fprintf(stderr, "not ok - memory fault at %p\n", address);
  }
  std::fflush(stderr);
}

#ifdef _WIN32
LONG CALLBACK onFault(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  reportFault(reinterpret_cast<const void*>(info->ExceptionRecord->ExceptionInformation[1]),
              info->ExceptionRecord->ExceptionInformation[0] == 1);
  ExitProcess(1);
}
void installFaultReport() { AddVectoredExceptionHandler(1, onFault); }
#else
void onFault(int, siginfo_t* info, void*) {
  // Which of read and write it was is not told portably; the pages say it:
  // a write to the read-only page faults as much as a read of the guard.
  reportFault(info->si_addr, false);
  _exit(1);
}
void installFaultReport() {
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}
#endif

// Which side of the record an inaccessible page borders.
enum class Guard {
  kBefore,  // everything before the interface pointer is inaccessible
  kAfter,   // everything after the record is inaccessible
};

// A state record on read-only pages: the engine-private bytes are poison,
// the interface pointer sits at the published offset.
class GuardedRecord {
 public:
  GuardedRecord(RawInterface* object, Guard guard) : page_(pageSize()) {
    pages_ = mapPages(2 * page_);
    unsigned char* boundary = pages_ + page_;
    start_ = guard == Guard::kBefore ? boundary - kLuaBaseOffset : boundary - kRecordSize;
    std::memset(pages_, 0xA5, 2 * page_);
    std::memcpy(start_ + kLuaBaseOffset, &object, sizeof object);
    if (guard == Guard::kBefore) {
      protectPages(pages_, page_, false);
      protectPages(boundary, page_, true);
    } else {
      protectPages(pages_, page_, true);
      protectPages(boundary, page_, false);
    }
  }
  GuardedRecord(const GuardedRecord&) = delete;
  GuardedRecord& operator=(const GuardedRecord&) = delete;
  ~GuardedRecord() { unmapPages(pages_, 2 * page_); }

  lua_State* state() {
    gRecordStart = start_;
    return reinterpret_cast<lua_State*>(start_);
  }

 private:
  std::size_t page_;
  unsigned char* pages_;
  unsigned char* start_;
};

// The checks and their tally.
int gPassed = 0;
int gFailed = 0;

void check(bool ok, const std::string& what) {
  (ok ? gPassed : gFailed)++;
  std::printf("%s - %s\n", ok ? "ok" : "not ok", what.c_str());
  std::fflush(stdout);
}

void checkCalls(const std::vector<Call>& actual, const std::vector<Call>& expected,
                const std::string& what) {
  const bool ok = actual == expected;
  check(ok, what);
  if (ok) return;
  for (const Call& call : expected) std::printf("    expected %s\n", describe(call).c_str());
  for (const Call& call : actual) std::printf("    actual   %s\n", describe(call).c_str());
}

// One interface object with its own log.
struct Host {
  std::vector<Call> log;
  RawInterface object{slotTable().data(), &log};
};

std::vector<Call> openCalls(const Host& host) {
  const void* object = &host.object;
  return {
      {kPushSpecial, object, kSpecialGlob},
      {kPushString, object, 0, nullptr, "TestFunction", 0},
      {kPushCFunction, object},
      {kSetTable, object, -3},
  };
}

std::vector<Call> functionCalls(const Host& host, lua_State* state, int failAt) {
  const void* object = &host.object;
  std::vector<Call> calls = {{kSetState, object, 0, state}, {kCheckNumber, object, 1}};
  if (failAt == 1) return calls;
  calls.push_back({kCheckNumber, object, 2});
  if (failAt == 2) return calls;
  calls.push_back({kPushSpecial, object, kSpecialEnv});
  return calls;
}

// PushString's pointer is the module's own constant: the text is what
// counts. PushCFunction's is whatever function the module has: what counts
// is what that function does when called, checked on its own.
void forgetPointers(std::vector<Call>& calls) {
  for (Call& call : calls) {
    if (call.slot == kPushString || call.slot == kPushCFunction) call.pointer = nullptr;
  }
}

// Calls the registered function as the host would when a script calls it.
// Returns its result, or -1 when the host raised an error through it.
int callFunction(Host& host, lua_State* state, int failAt, Raise raise) {
  host.object.failAt = failAt;
  host.object.raise = raise;
  const Entry function = host.object.pushed;
  if (raise == Raise::kLongJump) {
    std::jmp_buf jump;
    host.object.jump = &jump;
    if (setjmp(jump) != 0) return -1;
    return function(state);
  }
  try {
    return function(state);
  } catch (const HostError&) {
    return -1;
  }
}

std::vector<Raise> raiseKinds() {
#if defined(_WIN64)
  return {Raise::kCxxException, Raise::kLongJump};
#elif defined(_WIN32)
  // On 32-bit Windows, MinGW's C++ exceptions unwind by tables each image
  // registers with its own copy of the compiler runtime, which a module
  // linked statically keeps to itself; the game's engine, like longjmp,
  // walks the system's chain of exception frames instead.
  return {Raise::kLongJump};
#else
  return {Raise::kCxxException};
#endif
}

const char* nameOf(Raise raise) {
  return raise == Raise::kLongJump ? "structured unwinding (longjmp)" : "a C++ exception";
}

void testEntries(const ModuleLibrary& library, Guard guard) {
  const std::string where =
      guard == Guard::kBefore ? " [guard before luabase]" : " [guard after the record]";
  Host host;
  GuardedRecord record(&host.object, guard);

  const int opened = library.open(record.state());
  check(opened == 0, "gmod13_open returns 0" + where);
  check(host.object.pushed != nullptr, "gmod13_open pushes a non-null function" + where);
  forgetPointers(host.log);
  checkCalls(host.log, openCalls(host), "gmod13_open makes exactly the registration calls" + where);
  if (host.object.pushed == nullptr) return;

  for (const int failAt : {0, 1, 2}) {
    for (const Raise raise :
         failAt == 0 ? std::vector<Raise>{Raise::kCxxException} : raiseKinds()) {
      host.log.clear();
      const int result = callFunction(host, record.state(), failAt, raise);
      const std::string what = failAt == 0
                                   ? "the function gmod13_open pushed, called with two numbers,"
                                   : "the function gmod13_open pushed, failing at argument " +
                                         std::to_string(failAt) + " by " + nameOf(raise) + ",";
      check(result == (failAt == 0 ? 1 : -1),
            what + (failAt == 0 ? " returns 1" : " leaves through the host's error") + where);
      checkCalls(host.log, functionCalls(host, record.state(), failAt),
                 what + " makes exactly TestFunction's calls" + where);
    }
  }

  host.log.clear();
  check(library.close(record.state()) == 0, "gmod13_close returns 0" + where);
  check(library.close(nullptr) == 0, "gmod13_close returns 0 for a null state" + where);
  check(host.log.empty(), "gmod13_close makes no host call" + where);
}

// Two states, two interface objects: every call goes to the object of the
// state it is made with, whatever the order.
void testTwoStates(const ModuleLibrary& library) {
  Host first;
  Host second;
  GuardedRecord firstRecord(&first.object, Guard::kBefore);
  GuardedRecord secondRecord(&second.object, Guard::kAfter);
  library.open(firstRecord.state());
  library.open(secondRecord.state());
  check(first.log.size() == 4 && second.log.size() == 4,
        "each open goes to its own state's interface");

  const std::pair<Host*, GuardedRecord*> order[] = {{&first, &firstRecord},
                                                    {&second, &secondRecord},
                                                    {&second, &secondRecord},
                                                    {&first, &firstRecord}};
  bool ok = true;
  for (const auto& [host, record] : order) {
    first.log.clear();
    second.log.clear();
    // Called through the other state's copy of the function: only the state
    // passed in may decide where the calls go.
    Host& other = host == &first ? second : first;
    host->object.pushed = other.object.pushed;
    ok = callFunction(*host, record->state(), 0, Raise::kCxxException) == 1 && ok;
    ok = host->log == functionCalls(*host, record->state(), 0) && other.log.empty() && ok;
  }
  check(ok, "each call goes to the interface of the state it is made with");
}

// Failing calls must unwind cleanly: no memory is kept per failure.
void testManyFailures(const ModuleLibrary& library) {
  Host host;
  GuardedRecord record(&host.object, Guard::kBefore);
  library.open(record.state());
  constexpr int kCalls = 100000;
  for (const Raise raise : raiseKinds()) {
    auto run = [&](int calls) {
      int unwound = 0;
      for (int i = 0; i < calls; ++i) {
        host.log.clear();
        unwound += callFunction(host, record.state(), 1 + i % 2, raise) == -1;
      }
      return unwound;
    };
    run(1000);  // the runtime's first-use allocations
    const std::size_t before = processMemory();
    const int unwound = run(kCalls);
    const std::size_t after = processMemory();
    const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
    std::printf("    %d failing calls by %s: memory %zu -> %zu bytes\n", kCalls, nameOf(raise),
                before, after);
    check(before != 0, "the process's memory can be read");
    check(unwound == kCalls, std::to_string(kCalls) + " failing calls by " + nameOf(raise) +
                                 " all unwind through the module");
    if (kFreedMemoryIsKept) {
      std::printf("    (memory not checked: AddressSanitizer keeps freed memory)\n");
    } else {
      check(growth < 1024 * 1024, "memory stays flat over " + std::to_string(kCalls) +
                                      " failing calls by " + nameOf(raise));
    }
  }
}

#ifdef _WIN64
// The system's unwinder finds the module's functions in its unwind table.
void testUnwindData(const ModuleLibrary& library, const void* openEntry) {
  Host host;
  GuardedRecord record(&host.object, Guard::kBefore);
  library.open(record.state());
  for (const auto& [name, address] :
       {std::pair<const char*, const void*>{"gmod13_open", openEntry},
        {"TestFunction", reinterpret_cast<const void*>(host.object.pushed)}}) {
    DWORD64 base = 0;
    const bool found =
        RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(address), &base, nullptr) != nullptr;
    check(found, std::string(name) + " has x64 unwind data");
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: conformance_test LIBRARY\n");
    return 2;
  }
  installFaultReport();
  std::string error;
  const std::unique_ptr<ModuleLibrary> library = ModuleLibrary::load(argv[1], error);
  if (library == nullptr) {
    std::fprintf(stderr, "conformance_test: cannot load %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("conformance of %s (%zu-bit: luabase at offset %zu, %d slots)\n", argv[1],
              8 * sizeof(void*), kLuaBaseOffset, kSlotCount);
  std::fflush(stdout);

  testEntries(*library, Guard::kBefore);
  testEntries(*library, Guard::kAfter);
  testTwoStates(*library);
  testManyFailures(*library);
#ifdef _WIN64
  const std::string file =
      std::string(argv[1]).substr(std::string(argv[1]).find_last_of("/\\") + 1);
  testUnwindData(*library, reinterpret_cast<const void*>(
                               GetProcAddress(GetModuleHandleA(file.c_str()), "gmod13_open")));
#endif

  std::printf("%d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
