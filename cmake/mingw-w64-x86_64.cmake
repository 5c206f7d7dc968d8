# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
# The posix flavour is the one whose libstdc++ has std::thread and std::mutex.
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAVRO_WINDOWS_DEPS=PREFIX
#
# PREFIX is the folder scripts/windows.sh cross-builds the libraries into (it prints it with
# `scripts/windows.sh env`); the environment variable of the same name serves as well.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVRO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVRO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TAVRO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAVRO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TAVRO_WINDOWS_DEPS AND DEFINED ENV{TAVRO_WINDOWS_DEPS})
  set(TAVRO_WINDOWS_DEPS "$ENV{TAVRO_WINDOWS_DEPS}")
endif()
# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVRO_WINDOWS_DEPS)

# Libraries and headers come only from MinGW's own folder and the cross-built prefix, never
# from the build machine; programs (nasm, gperf, pkg-config) only from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVRO_MINGW_TRIPLET} ${TAVRO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build machine's .pc files describe Linux libraries: pkg-config reads only these folders.
set(_tavro_pc_dirs /usr/${TAVRO_MINGW_TRIPLET}/lib/pkgconfig)
if(TAVRO_WINDOWS_DEPS)
  list(PREPEND _tavro_pc_dirs ${TAVRO_WINDOWS_DEPS}/lib/pkgconfig ${TAVRO_WINDOWS_DEPS}/share/pkgconfig)
endif()
string(REPLACE ";" ":" _tavro_pc_dirs "${_tavro_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_tavro_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
# MinGW's own folders, like /usr/include natively, go unnamed in the flags pkg-config gives.
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} /usr/${TAVRO_MINGW_TRIPLET}/include)
set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} /usr/${TAVRO_MINGW_TRIPLET}/lib)
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
unset(_tavro_pc_dirs)

# Programs carry their C and C++ runtimes and winpthread, so only the system's DLLs and the
# ones shipped beside them (SDL2.dll) are needed. -static makes every -l a static archive, so
# a DLL is linked through its import library's full path (as CMake's imported targets do).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# MinGW ships zlib as a DLL and an archive; FindZLIB picks the archive.
set(ZLIB_USE_STATIC_LIBS ON)
