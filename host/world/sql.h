// The sql library's own functions over the game folder's SQLite database,
// sv.db (cl.db for a client beside a server), opened on first use and kept between runs (the rest
// of the library, made of these, is lua/sql.lua).
#pragma once

#include <lua.hpp>

#include "game_folder.h"

// The global sql and in it:
//   sql.Query(text)      every statement of text run in turn: the rows, as a
//                        list of tables of column name to text (NULL: no
//                        entry); nil when none gave a row; false on an
//                        error, which stops the run
//   sql.QueryValue(text) the same run: the first row's first value, nil
//                        when there is none, false on an error
//   sql.LastError()      the last error's text, nil before any
// The database is folder's file (folder must outlive the state); it is
// closed with the state.
void openSqlLibrary(lua_State* thread, const GameFolder& folder, const char* file = "sv.db");
