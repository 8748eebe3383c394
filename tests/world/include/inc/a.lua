return "inc/a"
