# Warnings are errors on our own code; third-party headers come in as system includes.
# GCC 12's -Wmaybe-uninitialized takes the default strings of temporaries of our option structs
# (SceneOptions{}, Options{}) for uninitialized at -O3, inside std::string.
function(tapestra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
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
