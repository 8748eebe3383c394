return {loadedAs = debug.getinfo(1, "S").source}
