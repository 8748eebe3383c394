return "inc/b"
