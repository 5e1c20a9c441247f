// Carries the precompiled Google Test header that the tests reuse.
