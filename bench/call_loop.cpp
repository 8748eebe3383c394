// A fixed amount of work for instruction counting: runs TestFunction, or the
// engine's floor for it, in a Lua loop, or opens and closes the module.
//
// usage: call_loop host|floor ok|fail N
//        call_loop entries N
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_states.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "entries") == 0) {
    ModuleBench bench;
    bench.openAndClose(std::atol(argv[2]));
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: call_loop host|floor ok|fail N\n       call_loop entries N\n");
    return 2;
  }
  const bool floor = std::strcmp(argv[1], "floor") == 0;
  const bool failing = std::strcmp(argv[2], "fail") == 0;
  CallBench bench(floor ? CallBench::Target::kFloor : CallBench::Target::kModule);
  return bench.run(failing, std::atol(argv[3])) ? 0 : 1;
}
