# Dependencies of the tests and tools when cross-compiling (for Windows with
# the mingw-w64 toolchain). The host's libraries are built for the host, so:
#  - GoogleTest is built from Debian's sources in /usr/src/googletest
#    (package googletest, pulled in by libgtest-dev);
#  - CLI11, header-only, is found through a folder of our own that holds
#    only a link to its headers, so /usr/include never enters the cross
#    build's search path (the host's C headers must not shadow mingw-w64's).
if(SQZ_BUILD_TESTS AND NOT TARGET GTest::gtest_main)
  set(SQZ_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SQZ_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(TARGET ${lib})
      # Third-party code: its warnings are not ours to fix.
      target_compile_options(${lib} PRIVATE -w)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endif()
  endforeach()
endif()

if(SQZ_BUILD_TOOLS AND NOT TARGET CLI11::CLI11 AND EXISTS /usr/include/CLI/CLI.hpp)
  set(cli11_dir ${CMAKE_BINARY_DIR}/cross-include)
  file(MAKE_DIRECTORY ${cli11_dir})
  file(CREATE_LINK /usr/include/CLI ${cli11_dir}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_dir})
  target_compile_definitions(CLI11::CLI11 INTERFACE CLI11_HAS_FILESYSTEM=1)
endif()

# The nested build of the installer stub alone (platform/win32/CMakeLists.txt)
# compiles every library the stub links for its size budget:
#  - no RTTI: only exceptions need type information, and they keep it;
#  - SQZ_COMPACT_CODE: where the component has a faster but larger form of a
#    loop, the smaller one with the same result (see its uses);
#  - arguments pushed rather than stored into a frame reserved in advance,
#    which makes calls shorter. That form goes without the stack probes the
#    compiler otherwise puts in a function whose frame passes one 4 KB page,
#    so such a frame (or a variable-length array) is an error here: the
#    function would jump past the stack's guard page.
if(SQZ_STUB_BUILD)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-rtti> -DSQZ_COMPACT_CODE
                      -mno-accumulate-outgoing-args -mno-stack-arg-probe
                      -Werror=frame-larger-than=4000 -Werror=vla)
endif()
