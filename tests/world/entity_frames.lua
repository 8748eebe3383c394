-- Entities over real frames: Think and its pacing by NextThink, removal at
-- the end of the frame, inputs fired with a delay, an index given again
-- only a second after it was freed. Every case starts at once and logs
-- what happens with the frame (tick) it happened on; the logs are checked
-- when the run ends, once no timer is left.
local frame_cases = require("frame_cases")
local tick = 1 / 66

local function at() return engine.TickCount() end

-- A scripted class whose Think is think(self), registered under name.
local function thinking(name, think, t)
  t = t or {}
  t.Type, t.Think = "anim", think
  scripted_ents.Register(t, name)
  local e = ents.Create(name)
  e:Spawn()
  return e
end

local cases = {
  {"Think runs every frame", "1 2 3", function(log, id)
    local e = thinking(id, function(self)
      log(at())
      if at() == 3 then self:Remove() end
    end)
  end},
  {"NextThink, with true returned, sets when it runs next", "1 4 7", function(log, id)
    thinking(id, function(self)
      log(at())
      if at() == 7 then self:Remove() return end
      self:NextThink(CurTime() + 3 * tick)
      return true
    end)
  end},
  {"NextThink without true returned: the next frame all the same", "1 2 3", function(log, id)
    thinking(id, function(self)
      log(at())
      if at() == 3 then self:Remove() end
      self:NextThink(CurTime() + 10 * tick)
    end)
  end},
  {"NextThink before the first Think delays it", "5", function(log, id)
    thinking(id, function(self)
      log(at())
      self:Remove()
    end, {Initialize = function(self) self:NextThink(CurTime() + 5 * tick) end})
  end},
  {"no Think before Spawn, none for an entity no class gives one", "spawned@3 thought@4", function(log, id)
    scripted_ents.Register({Type = "anim", Think = function(self) log("thought@" .. at()) self:Remove() end}, id)
    local e = ents.Create(id)
    local plain = ents.Create("prop_physics")
    plain.Think = function() log("plain thought") end
    timer.Simple(3 * tick, function()
      log("spawned@" .. at())
      e:Spawn()
      plain:Remove()
    end)
  end},
  {"a Think the entity's own table gets", "2 3", function(log, id)
    scripted_ents.Register({Type = "anim"}, id)
    local e = ents.Create(id)
    e:Spawn()
    timer.Simple(tick, function()
      e.Think = function(self) log(at()) if at() == 3 then self:Remove() end end
    end)
  end},
  {"a class registered again with a Think: its entities begin to think", "3 4", function(log, id)
    scripted_ents.Register({Type = "anim"}, id)
    local e = ents.Create(id)
    e:Spawn()
    timer.Simple(2 * tick, function()
      scripted_ents.Register({Type = "anim", Think = function(self)
        log(at())
        if at() == 4 then self:Remove() end
      end}, id)
    end)
  end},
  {"thinkers in the order they began, the removed ones dropped", "1:a 1:b 1:c 2:a 2:c 3:a 3:c", function(log, id)
    local names = {}
    local function think(self)
      log(at() .. ":" .. names[self])
      if at() == 1 and names[self] == "b" then self:Remove() end
      if at() == 3 then self:Remove() end
    end
    for _, name in ipairs({"a", "b", "c"}) do names[thinking(id .. name, think)] = name end
  end},
  {"removed during a frame: valid to its end, gone at the next", "tick1 true think true tick2 false", function(log, id)
    local e = ents.Create("prop_physics")
    hook.Add("Tick", id, function()
      if at() == 1 then
        e:Remove()
        log("tick1", tostring(IsValid(e)))
      elseif at() == 2 then
        log("tick2", tostring(IsValid(e)))
        hook.Remove("Tick", id)
      end
    end)
    hook.Add("Think", id, function()
      log("think", tostring(IsValid(e)))
      hook.Remove("Think", id)
    end)
  end},
  {"Fire with a delay, SafeRemoveEntityDelayed", "delayed@2 fired@3", function(log, id)
    local fired, delayed = ents.Create("prop_physics"), ents.Create("prop_physics")
    fired:Fire("Kill", "", 3 * tick)
    SafeRemoveEntityDelayed(delayed, 2 * tick)
    hook.Add("EntityRemoved", id, function(e)
      if e == fired then log("fired@" .. at()) hook.Remove("EntityRemoved", id) end
      if e == delayed then log("delayed@" .. at()) end
    end)
  end},
  {"after two seconds an index is given again only once it has been free a second",
   "new index, then the freed one", function(log, id)
    local index
    timer.Simple(140 * tick, function()
      local e = ents.Create("prop_physics")
      index = e:EntIndex()
      e:Remove()
    end)
    timer.Simple(141 * tick, function()
      local soon = ents.Create("prop_physics")
      log(soon:EntIndex() ~= index and "new index," or "given again at once,")
      soon:Remove()
    end)
    timer.Simple(141 * tick + 1, function()
      local later = ents.Create("prop_physics")
      log(later:EntIndex() == index and "then the freed one" or ("then " .. later:EntIndex()))
      later:Remove()
    end)
  end},
}

frame_cases.check(cases, frame_cases.start(cases, "test_frames_"), "entity frame")
