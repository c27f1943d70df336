find_package(GIF REQUIRED)  # giflib: a peer in the benchmarks

# --- encoding: our writer against giflib and Pillow (bench/run-gif-encode) ---
add_executable(gif_encode_bench ${CMAKE_CURRENT_LIST_DIR}/gif_encode.cpp)
target_link_libraries(gif_encode_bench PRIVATE tapestra_gif tapestra_platform GIF::GIF)
tapestra_warnings(gif_encode_bench)
# --- end of encoding ---
