# The vocabulary of every folder's CMakeLists.txt. Each call takes the sources of its own folder, not of subfolders,
# and names its target after the folder's path.

include(GoogleTest)

set(TEVORAN_LAYERS platform base data graphics application bindings)
set(TEVORAN_RUN_ISOLATED ${PROJECT_SOURCE_DIR}/tools/run-isolated)

include_directories(${PROJECT_SOURCE_DIR}/sources)
link_libraries(Boost::filesystem)

# tevoran_<layer> is the shared library of that layer's objects, libtevoran_<layer>.so, which links the one below it and
# may use nothing above: a program that links it gets that layer and those below, whose code is in the build once. A
# program keeps each of these libraries even where it calls nothing in one, so that the sources that register
# themselves there are loaded. test_support_<layer> adds the shared test fixtures, whose objects each test links.
# tevoran_objects brings every object of every layer, for libTevoran.so.
set(below "")
set(support_below GTest::gmock GTest::gmock_main)
add_library(tevoran_objects INTERFACE)
foreach(layer ${TEVORAN_LAYERS})
    add_library(tevoran_${layer} SHARED)
    target_link_libraries(tevoran_${layer} PUBLIC ${below})
    target_link_options(tevoran_${layer} PRIVATE LINKER:-z,defs
                        INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--no-as-needed>)
    add_library(test_support_${layer} INTERFACE)
    target_link_libraries(test_support_${layer} INTERFACE tevoran_${layer} ${support_below})
    set(below tevoran_${layer})
    set(support_below test_support_${layer})
endforeach()

# Tests spend their time in the library, so their own code is not worth optimising.
function(_tevoran_use_test_flags target)
    target_compile_options(${target} PRIVATE -O0)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE GTest::gmock)
endfunction()

set(common_headers
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstring> <deque> <fstream>
    <functional> <future> <list> <map> <memory> <mutex> <numeric> <optional> <random> <ranges> <set> <span> <sstream>
    <string> <string_view> <thread> <unordered_map> <unordered_set> <variant> <vector>
    <boost/filesystem.hpp> <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp> <glm/gtc/type_ptr.hpp>)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/empty.cpp CONTENT "")
add_library(precompiled OBJECT ${CMAKE_BINARY_DIR}/empty.cpp)
target_precompile_headers(precompiled PRIVATE ${common_headers})
add_library(precompiled_tests OBJECT ${CMAKE_BINARY_DIR}/empty.cpp)
target_precompile_headers(precompiled_tests PRIVATE ${common_headers} <gmock/gmock.h> <gtest/gtest.h>)
_tevoran_use_test_flags(precompiled_tests)

# Adds every folder at or below `root` that has a CMakeLists.txt.
function(tevoran_add_folders root)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
    foreach(list ${lists})
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# Sets `name` to the current folder's path below `root`, joined by underscores, and `sources` to its sources.
macro(_tevoran_read_folder root)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR}/${root} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" name "${name}")
    if(NOT name)
        set(name shell)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
endmacro()

# Objects are linked whole, never through an archive, so that sources that register themselves are kept.
function(_tevoran_add_objects name collection precompiled sources libraries)
    add_library(${name} OBJECT ${sources})
    target_precompile_headers(${name} REUSE_FROM ${precompiled})
    target_link_libraries(${name} PRIVATE ${libraries})
    target_sources(${collection} INTERFACE $<TARGET_OBJECTS:${name}>)
    target_link_libraries(${collection} INTERFACE ${libraries})
endfunction()

# The same for a folder of the library, whose objects go into its layer's library and into libTevoran.so.
function(_tevoran_add_library_objects name layer precompiled sources libraries)
    _tevoran_add_objects(${name} tevoran_objects ${precompiled} "${sources}" "${libraries}")
    target_sources(tevoran_${layer} PRIVATE $<TARGET_OBJECTS:${name}>)
    target_link_libraries(tevoran_${layer} PUBLIC ${libraries})
endfunction()

# tevoran_module(LAYER <layer> [LIBRARIES <third-party target>...] [OPTIONS <compiler option>...])
# A folder of the library, under sources/.
function(tevoran_module)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "LAYER" "LIBRARIES;OPTIONS")
    _tevoran_read_folder(sources)
    if(sources)
        _tevoran_add_library_objects(${name} ${arg_LAYER} precompiled "${sources}" "${arg_LIBRARIES}")
        target_compile_options(${name} PRIVATE ${arg_OPTIONS})
    endif()
endfunction()

# Links all layers into libTevoran.so, the target `Tevoran`.
function(tevoran_assemble_library)
    add_library(Tevoran SHARED ${CMAKE_BINARY_DIR}/empty.cpp)
    target_link_libraries(Tevoran PRIVATE tevoran_objects)
    target_link_options(Tevoran PRIVATE $<$<CONFIG:Release>:LINKER:-z,defs>)
    install(TARGETS Tevoran LIBRARY DESTINATION lib)
    install(DIRECTORY sources/ DESTINATION include/tevoran FILES_MATCHING PATTERN "*.h")
endfunction()

# tevoran_tool(<program> [LAYER <layer>] [LIBRARIES ...])
# A program that the build or the tests run, which links the layers it needs, not the whole library; or, without a
# LAYER, one that links what LIBRARIES name, as the installed program links libTevoran.so.
function(tevoran_tool program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAYER" "LIBRARIES")
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
    add_executable(${program} ${sources})
    target_precompile_headers(${program} REUSE_FROM precompiled)
    if(arg_LAYER)
        target_link_libraries(${program} PRIVATE tevoran_${arg_LAYER})
    endif()
    target_link_libraries(${program} PRIVATE ${arg_LIBRARIES})
endfunction()

# tevoran_test_support(LAYER <layer> [LIBRARIES ...])
# Fixtures under tests/support/, for every test of that layer and above. Included as "support/<layer>/<name>.h".
function(tevoran_test_support)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "LAYER" "LIBRARIES")
    _tevoran_read_folder(tests)
    if(sources)
        _tevoran_add_objects(${name} test_support_${arg_LAYER} precompiled_tests "${sources}" "${arg_LIBRARIES}")
        _tevoran_use_test_flags(${name})
    endif()
endfunction()

# tevoran_test(LAYER <layer> [DISPLAY] [NETWORK] [LIBRARIES ...] [DEPENDS <target>...] [PROPERTIES <name> <value>...])
# A GoogleTest program. Every test runs in a home folder of its own; DISPLAY adds an X server and the data archive,
# NETWORK a network of its own, for sessions whose ports are fixed. PROPERTIES are set on each of its tests.
function(tevoran_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "DISPLAY;NETWORK" "LAYER" "LIBRARIES;DEPENDS;PROPERTIES")
    _tevoran_read_folder(tests)
    set(program test_${name})
    add_executable(${program} ${sources})
    target_precompile_headers(${program} REUSE_FROM precompiled_tests)
    target_link_libraries(${program} PRIVATE test_support_${arg_LAYER} ${arg_LIBRARIES})
    _tevoran_use_test_flags(${program})

    set(launcher ${TEVORAN_RUN_ISOLATED})
    if(arg_DISPLAY)
        list(APPEND launcher --display)
        list(APPEND arg_DEPENDS data_archive)
    endif()
    if(arg_NETWORK)
        list(APPEND launcher --network)
    endif()
    if(arg_DEPENDS)
        add_dependencies(${program} ${arg_DEPENDS})
    endif()
    set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ${arg_PROPERTIES})
endfunction()

# tevoran_script_test(<name> <script> [DISPLAY] [MODULE] [ARGUMENTS ...])
# A Python test, which can import the module and finds the programs in $TEVORAN_BUILD_DIR/bin. MODULE says that it,
# or an interpreter that it starts, imports the module: under the sanitizers the interpreters then preload their
# runtime, and since they never free much of what they hold, leaks are not looked for in the test.
function(tevoran_script_test name script)
    cmake_parse_arguments(PARSE_ARGV 2 arg "DISPLAY;MODULE" "" "ARGUMENTS")
    set(launcher ${TEVORAN_RUN_ISOLATED})
    if(arg_DISPLAY)
        list(APPEND launcher --display)
    endif()
    add_test(NAME ${name} COMMAND ${launcher} ${TEVORAN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${arg_ARGUMENTS})
    set(environment TEVORAN_BUILD_DIR=${CMAKE_BINARY_DIR} PYTHONPATH=${CMAKE_BINARY_DIR}/python)
    if(arg_MODULE AND TEVORAN_SANITIZER_PRELOAD)
        list(APPEND environment LD_PRELOAD=${TEVORAN_SANITIZER_PRELOAD} ASAN_OPTIONS=detect_leaks=0)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# tevoran_benchmark(LAYER <layer> [LIBRARIES ...])
# A Google Benchmark program, bench_<folder>, for `make bench`. It may use the test fixtures.
function(tevoran_benchmark)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "LAYER" "LIBRARIES")
    _tevoran_read_folder(benchmarks)
    add_executable(bench_${name} ${sources})
    target_precompile_headers(bench_${name} REUSE_FROM precompiled)
    target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(bench_${name} PRIVATE benchmark_main PkgConfig::BENCHMARK test_support_${arg_LAYER}
                                                ${arg_LIBRARIES})
endfunction()
