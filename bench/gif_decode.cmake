# --- decoding: our reader against giflib and Pillow (bench/run-gif-decode) ---
find_package(GIF REQUIRED)  # giflib: a peer in the benchmark
add_executable(gif_decode_bench ${CMAKE_CURRENT_LIST_DIR}/gif_decode.cpp)
target_link_libraries(gif_decode_bench PRIVATE tapestra_gif tapestra_platform GIF::GIF)
tapestra_warnings(gif_decode_bench)
