INNER_LOADED = debug.getinfo(1, "S").source
