-- list: named lists; Get gives a copy, GetForEdit the list itself.
local cases = require("cases")
local values = cases.values

cases.run("list", {
  {"Set and Get by key; Get of a list not there is empty", function()
    list.Set("l_set", "crate", {model = "crate.mdl"})
    return list.Get("l_set").crate.model, next(list.Get("l_none"))
  end, values("crate.mdl", nil)},
  {"Get is a deep copy, GetForEdit the list itself", function()
    list.Set("l_copy", "a", {n = 1})
    local copy = list.Get("l_copy")
    copy.a.n = 2
    local edit = list.GetForEdit("l_copy")
    edit.b = 3
    return list.Get("l_copy").a.n, list.Get("l_copy").b, list.GetForEdit("l_copy") == edit,
      list.Get("l_copy") == list.Get("l_copy")
  end, values(1, 3, true, false)},
  {"Add appends", function()
    list.Add("l_add", "first")
    list.Add("l_add", "second")
    return list.Get("l_add")
  end, {"first", "second"}},
  {"HasEntry looks at the keys, Contains at the values", function()
    list.Set("l_find", "key", "value")
    return list.HasEntry("l_find", "key"), list.HasEntry("l_find", "value"),
      list.Contains("l_find", "value"), list.Contains("l_find", "key"),
      list.HasEntry("l_nothing", "key"), list.Contains("l_nothing", "value")
  end, values(true, false, true, false, false, false)},
})

cases.finish()
