# The Python module and the C# classes, which SWIG generates from the interface files under sources/generated/.

find_program(SWIG swig REQUIRED)
find_program(MCS mcs REQUIRED)
find_program(MONO mono REQUIRED)

# tevoran_bindings_module(<interface> LANGUAGE <python|csharp> PROXIES <folder> [BYPRODUCTS <file>...]
#                         [SWIG_OPTIONS ...] [LIBRARIES ...] [OPTIONS <compiler option>...])
# Compiles the wrappers of <interface> and the folder's own sources into the library, and writes the host language's
# side to PROXIES, which is emptied first. Sets `wrappers` to the generated source, for commands that need the proxies.
function(tevoran_bindings_module interface)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LANGUAGE;PROXIES" "BYPRODUCTS;SWIG_OPTIONS;LIBRARIES;OPTIONS")
    _tevoran_read_folder(sources)
    set(wrappers ${CMAKE_CURRENT_BINARY_DIR}/wrappers.cpp)
    add_custom_command(OUTPUT ${wrappers} BYPRODUCTS ${arg_BYPRODUCTS}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${arg_PROXIES}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_PROXIES}
        COMMAND ${SWIG} -c++ -${arg_LANGUAGE} ${arg_SWIG_OPTIONS} -I${PROJECT_SOURCE_DIR}/sources
                -MMD -MF ${wrappers}.d -outdir ${arg_PROXIES} -o ${wrappers} ${CMAKE_CURRENT_SOURCE_DIR}/${interface}
        DEPENDS ${interface}
        DEPFILE ${wrappers}.d
        COMMENT "Generating the ${arg_LANGUAGE} bindings")

    _tevoran_add_library_objects(${name} bindings precompiled "${sources};${wrappers}" "${arg_LIBRARIES}")
    target_compile_options(${name} PRIVATE ${arg_OPTIONS})
    # Thousands of functions that only forward a call gain nothing from the optimiser but minutes of compiling.
    set_source_files_properties(${wrappers} PROPERTIES COMPILE_OPTIONS "-w;-g0;$<$<CONFIG:Release>:-Og>")
    set(wrappers ${wrappers} PARENT_SCOPE)
endfunction()

# Assemblies lie beside libTevoran.so, where Mono finds both without a search path.
set(TEVORAN_ASSEMBLY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/Tevoran.dll)

# tevoran_csharp_program(<name> <source>...)
# Builds lib/<name>.exe against the C# classes, as the target csharp_<name>.
function(tevoran_csharp_program name)
    set(program ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${name}.exe)
    add_custom_command(OUTPUT ${program}
        COMMAND ${MCS} -warnaserror -reference:${TEVORAN_ASSEMBLY} -out:${program} ${ARGN}
        DEPENDS ${ARGN} ${TEVORAN_ASSEMBLY} csharp_assembly
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        COMMENT "Compiling ${name}.exe")
    add_custom_target(csharp_${name} ALL DEPENDS ${program})
    add_dependencies(csharp_${name} Tevoran)
endfunction()
