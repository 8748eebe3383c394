GM.Loaded = true
