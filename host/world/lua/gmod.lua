-- gmod: the running gamemode.
gmod = gmod or {}

function gmod.GetGamemode()
  return GAMEMODE
end
