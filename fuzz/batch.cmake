# Art packs as the batch reads them (listing, member names, copies); seeds in seeds/fuzz_pack.
tapestra_fuzz_target(fuzz_pack ${CMAKE_CURRENT_LIST_DIR}/fuzz_pack.cpp tapestra_batch tapestra_platform)
