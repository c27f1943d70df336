# The GIF reader and still drawing on any bytes.
tapestra_fuzz_target(fuzz_gif ${CMAKE_CURRENT_LIST_DIR}/fuzz_gif.cpp tapestra_gif tapestra_platform)
