-- The suite's helpers, included from an autorun file in the order they
-- build on each other. One of them touches a library this server does not
-- have: its error is reported and the others still load.
include("suite/helpers/expect.lua")
include("suite/helpers/effects.lua")
include("suite/helpers/settings.lua")
SUITE_HELPERS_LOADED = true
