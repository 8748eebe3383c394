-- include from a script run directly, named t.lua or ./t.lua: its
-- neighbours; an error in an included file, at compile or at run, is
-- reported and the caller goes on, include returning nothing.
print("neighbour", include("inc/a.lua"))
print("compile error", select("#", include("inc/broken_compile.lua")))
print("run error", select("#", include("inc/broken_run.lua")))
print("pcall", pcall(include, "inc/broken_run.lua"))
print("pcall beside the script", pcall(include, "inc/a.lua"))
include("inc/outer.lua")
print("went on")
return include("inc/tail.lua")
