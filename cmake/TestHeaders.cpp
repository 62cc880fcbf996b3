// Compiled only to build the precompiled GoogleTest headers; main comes from gtest_main.
