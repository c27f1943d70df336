# Playback throughput of the ANSI engine (bench/run-playback runs it).
add_executable(playback_bench ${CMAKE_CURRENT_LIST_DIR}/playback_bench.cpp)
target_link_libraries(playback_bench PRIVATE tapestra_render tapestra_platform)
tapestra_warnings(playback_bench)
# The time a seek of the transport takes (bench/run-transport runs it).
add_executable(transport_bench ${CMAKE_CURRENT_LIST_DIR}/transport_bench.cpp)
target_link_libraries(transport_bench PRIVATE tapestra_render tapestra_platform)
tapestra_warnings(transport_bench)
