// The route module: a path of points with a traveller on it. A script makes
// one with route.New(), adds Vectors to it and walks it with Advance; the
// function it hands to OnPass hears of every point the traveller reaches.
//
// Host errors never return, so no frame here holds anything with a
// destructor while it calls the host: the points live in the Route, inside
// the engine's userdata, and __gc destroys it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include <lua_interface.h>
#include <math_types.h>
#include <module_entry.h>

namespace {

using GarrysMod::Lua::ILuaBase;
using GarrysMod::Lua::TypedValue;

constexpr char kTypeName[] = "Route";

struct Waypoint {
  Vector point;
  double distance;  // along the route from the first point
};

struct Route {
  std::vector<Waypoint> waypoints;
  double travelled = 0;  // where the traveller is, along the route
  int onPass = -1;       // reference to the callback; -1 for none
};

// A Route value's userdata: the typed value's header, then the Route.
struct RouteBlock {
  TypedValue header;
  Route route;
};
static_assert(alignof(RouteBlock) <= 8, "the engine aligns userdata to 8 bytes");

// The id CreateMetaTable gave the type: the game has one state per realm.
int routeType = GarrysMod::Lua::TYPE_NONE;

ILuaBase* bind(lua_State* state) {
  ILuaBase* lua = state->luabase;
  lua->SetState(state);
  return lua;
}

double length(const Route& route) {
  return route.waypoints.empty() ? 0 : route.waypoints.back().distance;
}

// Appends a point; false, and the route as it was, when memory runs out.
bool append(Route& route, const Vector& point) noexcept {
  double distance = 0;
  if (!route.waypoints.empty()) {
    const Waypoint& last = route.waypoints.back();
    const double dx = point.x - last.point.x;
    const double dy = point.y - last.point.y;
    const double dz = point.z - last.point.z;
    distance = last.distance + std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  try {
    route.waypoints.push_back({point, distance});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The point `along` units from the start, on the segment that holds it.
Vector positionAt(const Route& route, double along) {
  const std::vector<Waypoint>& w = route.waypoints;
  auto next = std::upper_bound(w.begin(), w.end(), along,
                               [](double d, const Waypoint& p) { return d < p.distance; });
  if (next == w.begin()) return w.front().point;
  if (next == w.end()) return w.back().point;
  const Waypoint& from = *(next - 1);
  const float t = static_cast<float>((along - from.distance) / (next->distance - from.distance));
  const Vector& a = from.point;
  const Vector& b = next->point;
  return Vector{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The Route at stackPos, or the argument error any other value gets.
Route* checkRoute(ILuaBase* lua, int stackPos) {
  lua->CheckType(stackPos, routeType);
  auto* header = static_cast<TypedValue*>(lua->GetUserdata(stackPos));
  if (header->data == nullptr) lua->ArgError(stackPos, "the Route has been freed");
  return static_cast<Route*>(header->data);
}

// route.New(): a Route with no points.
int New(lua_State* state) {
  ILuaBase* lua = bind(state);
  auto* block = static_cast<RouteBlock*>(lua->NewUserdata(sizeof(RouteBlock)));
  block->header.data = new (&block->route) Route();
  block->header.type = static_cast<unsigned char>(routeType);
  lua->PushMetaTable(routeType);
  lua->SetMetaTable(-2);
  return 1;
}

// __gc, also when a script calls it by hand: a freed Route stays freed.
int Free(lua_State* state) {
  ILuaBase* lua = bind(state);
  if (!lua->IsType(1, routeType)) return 0;
  auto* header = static_cast<TypedValue*>(lua->GetUserdata(1));
  auto* route = static_cast<Route*>(header->data);
  if (route == nullptr) return 0;
  lua->ReferenceFree(route->onPass);
  route->~Route();
  header->data = nullptr;
  return 0;
}

int ToString(lua_State* state) {
  ILuaBase* lua = bind(state);
  const Route* route = checkRoute(lua, 1);
  char text[64];
  std::snprintf(text, sizeof text, "Route: %lu points, %g long",
                static_cast<unsigned long>(route->waypoints.size()), length(*route));
  lua->PushString(text);
  return 1;
}

// route:Add(point): appends a Vector; returns the route, for chaining.
int Add(lua_State* state) {
  ILuaBase* lua = bind(state);
  Route* route = checkRoute(lua, 1);
  lua->CheckType(2, GarrysMod::Lua::TYPE_VECTOR);
  if (!append(*route, lua->GetVector(2))) lua->ThrowError("Add: not enough memory");
  lua->Push(1);
  return 1;
}

int Count(lua_State* state) {
  ILuaBase* lua = bind(state);
  lua->PushNumber(static_cast<double>(checkRoute(lua, 1)->waypoints.size()));
  return 1;
}

int Length(lua_State* state) {
  ILuaBase* lua = bind(state);
  lua->PushNumber(length(*checkRoute(lua, 1)));
  return 1;
}

// route:Point(i): the i-th point, counted from 1.
int Point(lua_State* state) {
  ILuaBase* lua = bind(state);
  const Route* route = checkRoute(lua, 1);
  const double index = lua->CheckNumber(2);
  if (!(index >= 1 && index <= static_cast<double>(route->waypoints.size())) ||
      index != std::floor(index)) {
    lua->ArgError(2, "no such point");
  }
  lua->PushVector(route->waypoints[static_cast<std::size_t>(index) - 1].point);
  return 1;
}

// route:OnPass(f): f(index, point) is called for each point the traveller
// reaches; nil stops the calls. The route keeps f alive until then.
int OnPass(lua_State* state) {
  ILuaBase* lua = bind(state);
  Route* route = checkRoute(lua, 1);
  int callback = -1;
  if (lua->GetType(2) > GarrysMod::Lua::TYPE_NIL) {
    lua->CheckType(2, GarrysMod::Lua::TYPE_FUNCTION);
    lua->Push(2);
    callback = lua->ReferenceCreate();
  }
  lua->ReferenceFree(route->onPass);
  route->onPass = callback;
  return 0;
}

// route:Advance(distance): moves the traveller on, at most to the end, and
// returns where it is now. The callback may change the route as it goes:
// every step looks at the route afresh, points it adds are walked on.
int Advance(lua_State* state) {
  ILuaBase* lua = bind(state);
  Route* route = checkRoute(lua, 1);
  const double step = lua->CheckNumber(2);
  if (!(step >= 0)) lua->ArgError(2, "the distance must be 0 or more");
  if (route->waypoints.empty()) lua->ThrowError("Advance: the Route has no points");
  const double target = route->travelled + step;
  for (;;) {
    const std::vector<Waypoint>& w = route->waypoints;
    auto next = std::upper_bound(w.begin(), w.end(), route->travelled,
                                 [](double d, const Waypoint& p) { return d < p.distance; });
    if (next == w.end() || next->distance > target) break;
    route->travelled = next->distance;
    if (route->onPass != -1) {
      lua->ReferencePush(route->onPass);
      lua->PushNumber(static_cast<double>(next - w.begin() + 1));
      lua->PushVector(next->point);
      lua->Call(2, 0);
      route = checkRoute(lua, 1);
    }
  }
  route->travelled = std::max(route->travelled, std::min(target, length(*route)));
  lua->PushVector(positionAt(*route, route->travelled));
  return 1;
}

void setFunction(ILuaBase* lua, const char* name, GarrysMod::Lua::CFunc function) {
  lua->PushCFunction(function);
  lua->SetField(-2, name);
}

}  // namespace

// Makes the Route type, its methods in its metatable, and the global route.
VESK_ENTRY(gmod13_open)(lua_State* state) {
  ILuaBase* lua = state->luabase;
  routeType = lua->CreateMetaTable(kTypeName);
  lua->Push(-1);
  lua->SetField(-2, "__index");
  setFunction(lua, "__gc", Free);
  setFunction(lua, "__tostring", ToString);
  setFunction(lua, "Add", Add);
  setFunction(lua, "Count", Count);
  setFunction(lua, "Length", Length);
  setFunction(lua, "Point", Point);
  setFunction(lua, "OnPass", OnPass);
  setFunction(lua, "Advance", Advance);
  lua->Pop();

  lua->PushSpecial(GarrysMod::Lua::SPECIAL_GLOB);
  lua->CreateTable();
  setFunction(lua, "New", New);
  lua->SetField(-2, "route");
  lua->Pop();
  return 0;
}

// Routes still alive are freed by their __gc when the state closes.
VESK_ENTRY(gmod13_close)(lua_State*) { return 0; }
