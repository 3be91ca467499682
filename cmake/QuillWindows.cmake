# What the Windows build takes from the Debian host: the libraries that ship
# as sources or headers there, built or used for the target.

# GoogleTest from the sources of Debian's googletest package, built with the
# cross compiler, under the names find_package(GTest) gives on Linux.
if(QUILL_BUILD_TESTS)
  set(gtest_source /usr/src/googletest)
  if(NOT EXISTS ${gtest_source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing: install Debian's googletest package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()

# nlohmann-json is headers only. Its Debian config would put the host's
# /usr/include on the target's include path, so the build sees its folder
# alone, through a link of its own.
set(quill_json_root ${CMAKE_BINARY_DIR}/include-roots/nlohmann_json)
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp is missing: install Debian's nlohmann-json3-dev package")
endif()
file(MAKE_DIRECTORY ${quill_json_root})
file(CREATE_LINK /usr/include/nlohmann ${quill_json_root}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${quill_json_root})
set(nlohmann_json_FOUND TRUE)

# Wide-character entry points (wmain, wWinMain) and the Unicode forms of the
# Windows headers' names.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
