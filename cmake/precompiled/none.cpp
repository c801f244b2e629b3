// Nothing: the target only builds its precompiled headers.
