// Whether the world's coloured output (MsgC) writes colours.
#pragma once

// True when standard output is a terminal that takes colour escapes and
// NO_COLOR is not set (or empty); on Windows it turns the console's escape
// handling on.
bool outputTakesColour();
