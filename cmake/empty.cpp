// Lets a library exist before its folder has a source.
