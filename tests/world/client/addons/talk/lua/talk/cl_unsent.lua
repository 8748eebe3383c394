return "the client has this file"
