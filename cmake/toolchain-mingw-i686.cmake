# Cross build for 32-bit Windows with Debian's mingw-w64 i686 compiler
# (package g++-mingw-w64-i686).
#
#   cmake -S . -B build/mingw -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
#
# The compiler comes in two thread models. The tests and tools use "posix",
# which GoogleTest needs on Windows (std::mutex); its winpthread library is
# linked statically. The installer stub is built in a nested build of its own
# (platform/win32/CMakeLists.txt) with SQZ_MINGW_THREADS=win32: that model
# uses the system's critical sections directly, so the stub carries no
# winpthread (26 KB, and calls the Windows 95 family lacks). Either way
# libgcc and libstdc++ are linked statically, so every program imports only
# DLLs that Windows itself ships.
if(NOT DEFINED SQZ_MINGW_THREADS)
  set(SQZ_MINGW_THREADS posix)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SQZ_MINGW_THREADS)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SQZ_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${SQZ_MINGW_PREFIX}-gcc-${SQZ_MINGW_THREADS} ${SQZ_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SQZ_MINGW_PREFIX}-g++-${SQZ_MINGW_THREADS} ${SQZ_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SQZ_MINGW_PREFIX}-windres)
find_program(SQZ_MINGW_OBJDUMP NAMES ${SQZ_MINGW_PREFIX}-objdump)
find_program(SQZ_MINGW_STRIP NAMES ${SQZ_MINGW_PREFIX}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${SQZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# The installer stub has a size budget. Every function and datum gets its own
# section so that the stub's link drops what it does not call, and the build
# is for size unless asked otherwise; the unit tests then run on the same
# code that the stub ships.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "Build type of the Windows cross build")

# Test programs run under Wine (scripts/test-windows prepares the prefix and
# the wrapper sets its environment). Discovery of the GoogleTest cases is left
# to CTest time, so that building needs no Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/win32/wine-run ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
