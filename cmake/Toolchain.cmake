# Compiler, linker and cache settings, the same for every target.

set(TEVORAN_SANITIZERS "" CACHE STRING "Sanitizers to build with, as given to -fsanitize=")
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1")
set(CMAKE_CXX_FLAGS_DEBUG "-O0 -g1")
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")

add_compile_options(
    -Wall -Wextra -Werror
    -Wno-missing-field-initializers -Wno-format-zero-length
    # g++ 12 raises these inside the standard library's inlined strings and containers.
    -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-maybe-uninitialized
    # One set of code-generation flags lets programs and the library share objects and precompiled headers.
    -pthread -fPIC -fno-semantic-interposition -ffunction-sections -fdata-sections
    $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
add_compile_definitions(GLM_ENABLE_EXPERIMENTAL GLM_FORCE_SILENT_WARNINGS BOOST_FILESYSTEM_NO_DEPRECATED)
add_link_options(-pthread LINKER:--gc-sections LINKER:--as-needed)

if(TEVORAN_SANITIZERS)
    add_compile_options(-fsanitize=${TEVORAN_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # LevelDB is built without type information, which the vptr check needs.
    add_compile_options(-fno-sanitize=vptr)
    add_link_options(-fsanitize=${TEVORAN_SANITIZERS})
endif()

# What an interpreter that loads the instrumented library preloads: the sanitizer's runtime, which has to come first,
# and the C++ library, whose exceptions it intercepts.
set(TEVORAN_SANITIZER_PRELOAD "")
if(TEVORAN_SANITIZERS MATCHES address)
    foreach(library libasan.so libstdc++.so)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
            OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND TEVORAN_SANITIZER_PRELOAD ${runtime})
    endforeach()
    list(JOIN TEVORAN_SANITIZER_PRELOAD : TEVORAN_SANITIZER_PRELOAD)
endif()

find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Paths are made relative to the checkout, so that all checkouts share one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        /usr/bin/env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_INODECACHE=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()
