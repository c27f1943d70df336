# The canvas's ANSI interpreter and its rasterizer on arbitrary bytes; seeds in
# seeds/fuzz_canvas.
tapestra_fuzz_target(fuzz_canvas ${CMAKE_CURRENT_LIST_DIR}/fuzz_canvas.cpp tapestra_canvas tapestra_render tapestra_platform)
# One target per loader of the canvas's other formats; seeds in seeds/NAME from the fixture
# generator.
foreach(loader bin xbin adf idf pcboard tundra avatar)
  tapestra_fuzz_target(fuzz_${loader} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${loader}.cpp tapestra_canvas
    tapestra_render tapestra_platform)
endforeach()
