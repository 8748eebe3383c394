-- The route module's behaviour as busted tests: busted --lua=luahost runs
-- them with the module from LUAHOST_BIN (see CMakeLists.txt).
require("route")

describe("a route", function()
  local r
  before_each(function()
    r = route.New():Add(Vector(0, 0, 0)):Add(Vector(3, 4, 0))
  end)

  it("is a typed value of its own", function()
    assert.are.equal("Route", type(r))
    assert.are.equal("Route: 2 points, 5 long", tostring(r))
  end)

  it("measures its length along its points", function()
    assert.are.equal(5, r:Length())
    assert.are.equal(17, r:Add(Vector(3, 4, 12)):Length())
  end)

  it("takes the traveller along and stops at the end", function()
    assert.are.equal(Vector(1.5, 2, 0), r:Advance(2.5))
    assert.are.equal(Vector(3, 4, 0), r:Advance(100))
  end)

  it("calls back for each point reached", function()
    local reached = {}
    r:OnPass(function(index) reached[#reached + 1] = index end)
    r:Advance(5)
    assert.are.same({2}, reached)
  end)

  it("refuses what is not a Vector", function()
    assert.has_error(function() r:Add("north") end)
  end)
end)
