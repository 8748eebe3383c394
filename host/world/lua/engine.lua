-- engine: the gamemodes of the game folder and of its addons (the folders
-- of gamemodes/ with an info file NAME.txt), and the Workshop's addons,
-- which a headless server here has none of (folder addons are not listed,
-- as in the game).

local find, read = file.Find, file.Read

-- The tokens of KeyValues text: quoted or bare words, and the braces (the
-- second value false for those); // starts a comment.
local function tokens(text)
  local at = 1
  return function()
    while true do
      at = text:find("[^%s]", at) or #text + 1
      if text:sub(at, at + 1) ~= "//" then break end
      at = (text:find("\n", at, true) or #text) + 1
    end
    if at > #text then return nil end
    local first = text:sub(at, at)
    if first == "{" or first == "}" then
      at = at + 1
      return first, false
    elseif first == '"' then
      local close = text:find('"', at + 1, true) or #text + 1
      local word = text:sub(at + 1, close - 1)
      at = close + 1
      return word, true
    end
    local stop = text:find('[%s{}"]', at) or #text + 1
    local word = text:sub(at, stop - 1)
    at = stop
    return word, true
  end
end

-- The key and value pairs of the text's first block, keys in lower case;
-- the blocks inside it are passed over.
local function outerPairs(text)
  local found, depth, key = {}, 0, nil
  for token, isWord in tokens(text) do
    if not isWord then
      depth = depth + (token == "{" and 1 or -1)
      key = nil
      if depth <= 0 and token == "}" then break end
    elseif depth == 1 then
      if key == nil then
        key = token:lower()
      else
        found[key] = token
        key = nil
      end
    end
  end
  return found
end

function engine.GetGamemodes()
  local gamemodes = {}
  local _, folders = find("gamemodes/*", "GAME")
  for _, name in ipairs(folders) do
    local text = read("gamemodes/" .. name .. "/" .. name .. ".txt", "GAME")
    if text then
      local info = outerPairs(text)
      gamemodes[#gamemodes + 1] = {
        name = name,
        title = info.title or name,
        maps = info.maps or "",
        menusystem = tobool(info.menusystem),
        workshopid = tonumber(info.workshopid) or 0,
      }
    end
  end
  return gamemodes
end

function engine.GetAddons()
  return {}
end
