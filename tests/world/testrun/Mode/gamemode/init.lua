GM.Name = "Fixture mode"
GM.Loaded = true
