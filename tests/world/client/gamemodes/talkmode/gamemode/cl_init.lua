GM.Name = "Talk on the client"
