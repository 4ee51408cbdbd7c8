"""Parts of the stand-in JEX encoder; the entry point is ../jex."""
