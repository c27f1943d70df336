# The canvas's ANSI interpreter and its rasterizer on arbitrary bytes; seeds in
# seeds/fuzz_canvas.
tapestra_fuzz_target(fuzz_canvas ${CMAKE_CURRENT_LIST_DIR}/fuzz_canvas.cpp tapestra_canvas tapestra_render tapestra_platform)
