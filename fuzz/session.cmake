# A page's colour indexes from its cells against those of its composed rows, over arbitrary
# playbacks; seeds in seeds/fuzz_page_indexes.
tapestra_fuzz_target(fuzz_page_indexes ${CMAKE_CURRENT_LIST_DIR}/fuzz_page_indexes.cpp
  tapestra_session tapestra_render tapestra_gif tapestra_platform)
