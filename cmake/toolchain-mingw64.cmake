# Cross build for 64-bit Windows with MinGW-w64 on Debian:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The "-posix" compilers: the "-win32" thread model has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VQ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VQ_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VQ_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VQ_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers of the target only; programs (code generators, scripts) of the build machine.
# VQ_MINGW_PREFIXES: more folders with Windows libraries (include/, lib/), e.g. the OpenSSL build
# of scripts/build-openssl-mingw.sh.
set(CMAKE_FIND_ROOT_PATH /usr/${VQ_MINGW_TRIPLE} ${VQ_MINGW_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VQ_MINGW_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows API in its UTF-16 ("W") form everywhere; Windows 10 is the oldest system served.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# One executable without MinGW's DLLs beside it: the C++ runtime and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
