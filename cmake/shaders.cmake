# GLSL sources under shaders/ compiled with glslc into SPIR-V at build time: into
# <build>/programs/shaders beside the programs, and into <build>/tests/shaders beside the test
# programs. Included .glsl files are dependencies of every stage that may include them.

find_program(KAVRO_GLSLC glslc REQUIRED)

file(GLOB KAVRO_SHADER_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/shaders/*.vert"
    "${CMAKE_SOURCE_DIR}/shaders/*.frag"
    "${CMAKE_SOURCE_DIR}/shaders/*.comp")
file(GLOB KAVRO_SHADER_INCLUDES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/shaders/*.glsl")

set(KAVRO_SHADER_OUTPUT_DIRS "${CMAKE_BINARY_DIR}/programs/shaders" "${CMAKE_BINARY_DIR}/tests/shaders")
set(kavro_shader_outputs)
foreach(source IN LISTS KAVRO_SHADER_SOURCES)
    get_filename_component(name "${source}" NAME)
    set(primary "${CMAKE_BINARY_DIR}/programs/shaders/${name}.spv")
    set(copy "${CMAKE_BINARY_DIR}/tests/shaders/${name}.spv")
    add_custom_command(
        OUTPUT "${primary}" "${copy}"
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVRO_SHADER_OUTPUT_DIRS}
        COMMAND ${KAVRO_GLSLC} -O --target-env=vulkan1.1 -Werror -I "${CMAKE_SOURCE_DIR}/shaders"
                -o "${primary}" "${source}"
        COMMAND ${CMAKE_COMMAND} -E copy "${primary}" "${copy}"
        DEPENDS "${source}" ${KAVRO_SHADER_INCLUDES}
        COMMENT "glslc ${name}"
        VERBATIM)
    list(APPEND kavro_shader_outputs "${primary}" "${copy}")
endforeach()

add_custom_target(kavro_shaders ALL DEPENDS ${kavro_shader_outputs})
