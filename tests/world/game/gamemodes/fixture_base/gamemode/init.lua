-- The gamemode fixture derives from: its own functions, and the base's.
GM.Name = "Fixture base"
function GM:FixtureInherited() return "from " .. self.FolderName end
function GM:FixtureQuestion() return "fixture_base" end
