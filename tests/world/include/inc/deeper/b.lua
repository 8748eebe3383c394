return "inc/deeper/b"
