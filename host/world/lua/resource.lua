-- resource: the files a server would send to joining clients, recorded for
-- no one: there are no clients here. And the precaching of models, sounds
-- and particles, which has nothing to load: Model(path) and Sound(path)
-- give the path, as scripts use them.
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

local function precache(name)
  return function(path)
    world.needString(path, 1, name)
  end
end
util.PrecacheModel = precache("util.PrecacheModel")
util.PrecacheSound = precache("util.PrecacheSound")
game.AddParticles = precache("game.AddParticles")
PrecacheParticleSystem = precache("PrecacheParticleSystem")

function Model(path)
  return world.needString(path, 1, "Model")
end

function Sound(path)
  return world.needString(path, 1, "Sound")
end
