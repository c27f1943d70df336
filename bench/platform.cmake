# --- glyph painting and the cell copy (bench/run-glyph-paint) ---
add_executable(glyph_paint_bench ${CMAKE_CURRENT_LIST_DIR}/glyph_paint.cpp)
target_link_libraries(glyph_paint_bench PRIVATE tapestra_platform)
tapestra_warnings(glyph_paint_bench)
# --- end of glyph painting ---
