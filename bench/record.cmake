# The recorder's speed and the size of its animations (bench/run-record runs it).
add_executable(record_bench ${CMAKE_CURRENT_LIST_DIR}/record_bench.cpp)
target_link_libraries(record_bench PRIVATE tapestra_session tapestra_render tapestra_gif
  tapestra_platform)
tapestra_warnings(record_bench)

# The real-time pacing of the window's Record (bench/run-record-pace runs it).
add_executable(record_pace_bench ${CMAKE_CURRENT_LIST_DIR}/record_pace_bench.cpp)
target_link_libraries(record_pace_bench PRIVATE tapestra_session tapestra_render tapestra_gif
  tapestra_platform)
tapestra_warnings(record_pace_bench)
