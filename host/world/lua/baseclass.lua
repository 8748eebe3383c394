-- baseclass: base classes by name, for others to derive from; a file's
-- DEFINE_BASECLASS("name") is local BaseClass = baseclass.Get("name") (the
-- loader writes it so). A name keeps its first table: Set again fills that
-- table, so that a class that took it before sees what is set after.
baseclass = {}

local classes = {}

function baseclass.Get(name)
  local class = classes[name]
  if class == nil then
    class = {}
    classes[name] = class
  end
  return class
end

function baseclass.Set(name, class)
  local kept = classes[name]
  if kept == nil then
    classes[name] = class
  elseif kept ~= class then
    table.Merge(kept, class)
    setmetatable(kept, getmetatable(class))
  end
end
