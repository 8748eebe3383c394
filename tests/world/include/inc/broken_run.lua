local frame = vgui.Create("DFrame")
