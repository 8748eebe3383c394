return "root target"
