#include "sql.h"

#include <exception>
#include <new>
#include <string>

#include <sqlite3.h>

#include "utf8_path.h"

namespace {

constexpr char kDatabaseType[] = "vesk.sql";

struct Database {
  Database(const GameFolder& folder, const char* file) : folder(folder), file(file) {}

  // At the state's close; the object itself is left as it is, for a
  // finalizer that still runs a query after this one.
  void close() {
    sqlite3_close_v2(connection);
    connection = nullptr;
    closed = true;
    std::string().swap(lastError);
  }

  const GameFolder& folder;
  const char* file;  // its name in the folder
  sqlite3* connection = nullptr;
  bool closed = false;
  bool failed = false;
  std::string lastError;
};

Database& databaseOf(lua_State* thread) {
  return *static_cast<Database*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

void noteError(Database& database, const char* text) {
  database.failed = true;
  try {
    database.lastError = text;
  } catch (const std::exception&) {
    database.lastError.clear();
  }
}

bool open(Database& database) {
  if (database.connection != nullptr) return true;
  if (database.closed) return false;
  int status = SQLITE_CANTOPEN;
  sqlite3* connection = nullptr;
  try {
    const std::string file = utf8FromPath(database.folder.folder() / database.file);
    status = sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
  } catch (const std::exception& error) {
    noteError(database, error.what());
    return false;
  }
  if (status != SQLITE_OK) {
    noteError(database,
              connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(status));
    sqlite3_close_v2(connection);
    return false;
  }
  database.connection = connection;
  return true;
}

// Pushes column of the statement's current row: its text, or nil for NULL.
void pushColumn(lua_State* thread, sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
    lua_pushnil(thread);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) luaL_error(thread, "sql: not enough memory for a value");
  lua_pushlstring(thread, text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

enum class Result { rows, firstValue };

// A run of every statement of a text, up to a zero byte as the game reads
// it (see sql.h).
struct Run {
  Database* database;
  const char* text;
  Result result;
  // The statement running, finished by run() if a Lua error (out of
  // memory) breaks the run off.
  sqlite3_stmt* statement = nullptr;
  // The registry's reference to what the run gives.
  int kept = LUA_NOREF;
};

// Gives false, the error's text noted.
void fail(lua_State* thread, Database& database) {
  noteError(database, sqlite3_errmsg(database.connection));
  lua_settop(thread, 0);
  lua_pushboolean(thread, 0);
}

// The run, in protected mode (lua_cpcall): what it gives, at index 1, is
// kept in the registry.
int runStatements(lua_State* thread) {
  Run& run = *static_cast<Run*>(lua_touserdata(thread, 1));
  lua_settop(thread, 0);
  Database& database = *run.database;
  int rows = 0;
  const char* text = run.text;
  while (*text != '\0') {
    const char* rest = nullptr;
    if (sqlite3_prepare_v2(database.connection, text, -1, &run.statement, &rest) != SQLITE_OK) {
      fail(thread, database);
      break;
    }
    text = rest;
    sqlite3_stmt* statement = run.statement;
    if (statement == nullptr) continue;  // white space or a comment
    const int columns = sqlite3_column_count(statement);
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
      if (run.result == Result::firstValue) {
        if (rows++ == 0) {
          if (columns > 0) {
            pushColumn(thread, statement, 0);
          } else {
            lua_pushnil(thread);
          }
        }
        continue;
      }
      if (rows == 0) lua_newtable(thread);
      lua_createtable(thread, 0, columns);
      for (int column = 0; column < columns; ++column) {
        const char* name = sqlite3_column_name(statement, column);
        if (name == nullptr) luaL_error(thread, "sql: not enough memory for a column name");
        pushColumn(thread, statement, column);
        lua_setfield(thread, -2, name);
      }
      lua_rawseti(thread, 1, ++rows);
    }
    run.statement = nullptr;
    sqlite3_finalize(statement);
    if (status != SQLITE_DONE) {
      fail(thread, database);
      break;
    }
  }
  if (lua_gettop(thread) == 0) lua_pushnil(thread);
  run.kept = luaL_ref(thread, LUA_REGISTRYINDEX);
  return 0;
}

// In protected mode of its own, so that a query a finalizer runs meanwhile
// is a run of its own, and nothing is left open by a Lua error.
int run(lua_State* thread, Result result) {
  luaL_checkstring(thread, 1);
  Database& database = databaseOf(thread);
  if (!open(database)) {
    lua_pushboolean(thread, 0);
    return 1;
  }
  Run run{&database, lua_tostring(thread, 1), result};
  if (lua_cpcall(thread, runStatements, &run) != 0) {
    sqlite3_finalize(run.statement);
    return lua_error(thread);
  }
  lua_rawgeti(thread, LUA_REGISTRYINDEX, run.kept);
  luaL_unref(thread, LUA_REGISTRYINDEX, run.kept);
  return 1;
}

int sqlQuery(lua_State* thread) { return run(thread, Result::rows); }
int sqlQueryValue(lua_State* thread) { return run(thread, Result::firstValue); }

int sqlLastError(lua_State* thread) {
  const Database& database = databaseOf(thread);
  if (database.failed) {
    lua_pushlstring(thread, database.lastError.data(), database.lastError.size());
  } else {
    lua_pushnil(thread);
  }
  return 1;
}

int closeDatabase(lua_State* thread) {
  static_cast<Database*>(luaL_checkudata(thread, 1, kDatabaseType))->close();
  return 0;
}

}  // namespace

void openSqlLibrary(lua_State* thread, const GameFolder& folder, const char* file) {
  lua_getglobal(thread, "sql");
  if (lua_isnil(thread, -1)) {
    lua_pop(thread, 1);
    lua_newtable(thread);
    lua_pushvalue(thread, -1);
    lua_setglobal(thread, "sql");
  }
  void* memory = lua_newuserdata(thread, sizeof(Database));
  new (memory) Database(folder, file);
  luaL_newmetatable(thread, kDatabaseType);
  lua_pushcfunction(thread, closeDatabase);
  lua_setfield(thread, -2, "__gc");
  lua_setmetatable(thread, -2);
  const luaL_Reg functions[] = {
      {"Query", sqlQuery}, {"QueryValue", sqlQueryValue}, {"LastError", sqlLastError}};
  for (const luaL_Reg& function : functions) {
    lua_pushvalue(thread, -1);
    lua_pushcclosure(thread, function.func, 1);
    lua_setfield(thread, -3, function.name);
  }
  lua_pop(thread, 2);
}
