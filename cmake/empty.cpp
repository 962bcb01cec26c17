// Placeholder translation unit for libraries that have no sources of their own yet.
