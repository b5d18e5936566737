// placeholder, filled in by its module
