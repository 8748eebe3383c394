-- list: named lists that scripts fill and read. Get gives a copy,
-- GetForEdit the list itself; either makes a list that is not there.
list = {}

local lists = {}

function list.GetForEdit(name)
  local found = lists[name]
  if found == nil then
    found = {}
    lists[name] = found
  end
  return found
end

function list.Get(name)
  return table.Copy(list.GetForEdit(name))
end

function list.Set(name, key, value)
  list.GetForEdit(name)[key] = value
end

function list.Add(name, value)
  local found = list.GetForEdit(name)
  found[#found + 1] = value
end

function list.HasEntry(name, key)
  local found = lists[name]
  return found ~= nil and found[key] ~= nil
end

function list.Contains(name, value)
  for _, item in pairs(lists[name] or {}) do
    if item == value then return true end
  end
  return false
end
