-- resource: the files a server would send to joining clients, recorded for
-- no one: there are no clients here.
--
-- world.resources  what was added: {{kind, value}, ...}, kind "file",
--                  "single" or "workshop"
local world = ...

resource = {}

local added = {}
world.resources = added

function resource.AddFile(path)
  added[#added + 1] = {"file", world.needString(path, 1, "resource.AddFile")}
end

function resource.AddSingleFile(path)
  added[#added + 1] = {"single", world.needString(path, 1, "resource.AddSingleFile")}
end

function resource.AddWorkshop(id)
  added[#added + 1] = {"workshop", world.needString(id, 1, "resource.AddWorkshop")}
end
