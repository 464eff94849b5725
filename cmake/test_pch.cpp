// The tests' precompiled header is made from this empty source.
