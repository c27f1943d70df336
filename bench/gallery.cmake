# The gallery's first and second opening of a large folder (bench/run-gallery runs it).
add_executable(gallery_bench ${CMAKE_CURRENT_LIST_DIR}/gallery_bench.cpp)
target_link_libraries(gallery_bench PRIVATE tapestra_gallery tapestra_platform)
tapestra_warnings(gallery_bench)
