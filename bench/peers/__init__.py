"""The peer libraries' side of each case, one module per library.

Every function takes a seed and returns an `Outcome`; a library that is not installed
raises `Unavailable`. The libraries are imported inside the functions so that a missing
one only removes its own rows.
"""
