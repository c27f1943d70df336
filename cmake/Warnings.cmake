# Warnings are errors on our own code; third-party headers come in as system includes.
# GCC 12's -Wmaybe-uninitialized takes the default strings of temporaries of our option structs
# (SceneOptions{}, Options{}) for uninitialized at -O3, inside std::string.
function(tapestra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# The optimisation of the thin code over the layers: the programs' command handling and window
# wiring, and the tests that drive the programs and the window. Empty: the build type's. The
# sanitizer build compiles it at -O0 (it spends a third of its compile time on the option
# parser's and Qt's templates there) and keeps the layers, and the tests that do heavy work of
# their own, at -O1.
set(TAPESTRA_FRONT_END_FLAGS "" CACHE STRING "Compile flags of the programs' and tests' own code")
function(tapestra_front_end target)
  if(TAPESTRA_FRONT_END_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${TAPESTRA_FRONT_END_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# A static library of one layer: every .cpp of the folder, public headers by folder path.
function(tapestra_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  tapestra_warnings(${name})
endfunction()
