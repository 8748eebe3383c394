return {name = "fixturemod", source = debug.getinfo(1, "S").source}
