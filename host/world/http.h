// The machine under the http library (lua/http.lua): requests handed to an
// HttpClient, made the first time one starts, and the responses collected
// each frame. Closing the state cancels the requests still running.
#pragma once

#include <lua.hpp>

// In the world table at worldIndex:
//   world.httpStart(request)  starts {url, method, headers = {name = value},
//                             body, type, timeout}: its id, or nil and why
//                             it cannot be made (checkRequest)
//   world.httpFinished()      the requests done since the last call:
//                             {{id, failure, code, body, headers}, ...},
//                             failure nil for a response
void installHttp(lua_State* thread, int worldIndex);
