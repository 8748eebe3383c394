// A module's misuse that the script does not catch ends luahost as any Lua
// error does: what the script printed before stays, the message names the
// operation, and the modules still close.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "run_program.h"
#include "scratch_folder.h"
#include "tested_tree.h"

namespace {

TEST(InterfaceMisuseTest, AnUncaughtMisuseEndsTheScriptWithTheOperationsMessage) {
  ScratchFolder folder("interface");
  const auto script = folder.path() / "misuse.lua";
  std::ofstream(script) << "require('interface') print('before')\n"
                           "interface.run('Pop 3', 1, 2)\n"
                           "print('after')\n";
  const ProgramRun run =
      runProgram(luahostPath(), {"--bin", fixtureFolder(), "--realm", realm(), script.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "before\n");
  EXPECT_NE(run.err.find("Pop: 3 values asked for, 2 on the stack"), std::string::npos) << run.err;
}

}  // namespace
