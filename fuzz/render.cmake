# The ANSI engine on arbitrary bytes; seeds in seeds/fuzz_engine.
tapestra_fuzz_target(fuzz_engine ${CMAKE_CURRENT_LIST_DIR}/fuzz_engine.cpp tapestra_render tapestra_platform)
# The metadata record reader and its info object; seeds in seeds/fuzz_sauce.
tapestra_fuzz_target(fuzz_sauce ${CMAKE_CURRENT_LIST_DIR}/fuzz_sauce.cpp tapestra_render tapestra_platform)
# The escape parser alone, its bounded text against the whole text; seeds in
# seeds/fuzz_escape_parser.
tapestra_fuzz_target(fuzz_escape_parser ${CMAKE_CURRENT_LIST_DIR}/fuzz_escape_parser.cpp tapestra_render tapestra_platform)
# The engine under a script of transport commands; seeds in seeds/fuzz_transport.
tapestra_fuzz_target(fuzz_transport ${CMAKE_CURRENT_LIST_DIR}/fuzz_transport.cpp tapestra_render tapestra_platform)
