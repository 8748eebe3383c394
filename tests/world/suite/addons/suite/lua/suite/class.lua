local CLASS = {}
DEFINE_BASECLASS("suite_base")
function CLASS.Describe() return BaseClass.Describe() .. ", then derived" end
return CLASS
