find_package(GIF REQUIRED)  # giflib: a peer in the benchmarks

# --- encoding: our writer against giflib and Pillow (bench/run-gif-encode) ---
# The reference encoder lives with the tests; a build without them still needs it here.
if(NOT TARGET tapestra_lzw_reference)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/gif/reference
    ${CMAKE_BINARY_DIR}/tests/gif/reference)
endif()
add_executable(gif_encode_bench ${CMAKE_CURRENT_LIST_DIR}/gif_encode.cpp)
target_link_libraries(gif_encode_bench PRIVATE
  tapestra_lzw_reference tapestra_gif tapestra_platform GIF::GIF)
tapestra_warnings(gif_encode_bench)
# --- end of encoding ---
