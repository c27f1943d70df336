# The ANSI engine on arbitrary bytes; seeds in seeds/fuzz_engine.
tapestra_fuzz_target(fuzz_engine ${CMAKE_CURRENT_LIST_DIR}/fuzz_engine.cpp tapestra_render tapestra_platform)
