// The realm this tree's modules are built for, as luahost's --realm names it.
#pragma once

#include <string>

inline std::string realm() { return std::string(VESK_REALM) == "gmsv" ? "server" : "client"; }
