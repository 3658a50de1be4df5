# What the programs load at run time besides their shaders, copied at build time beside them so
# that a program finds it wherever it is started from and wherever the build folder lies:
#   resources/fonts (with the fonts' licences), resources/themes
#                                      ->  <build>/programs/resources and <build>/tests/resources
#   resources/presets/<generator>      ->  <build>/programs/presets/<generator> (the shipped presets)
# The presets leave the resources folder so that a build inside the source tree lists each preset
# once (the preset search walks up from the program's folder and would also meet a presets/ folder
# at the root of the source tree), and stay away from the test programs, whose tests make their own.

file(GLOB_RECURSE KAVRO_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf"
    "${CMAKE_SOURCE_DIR}/resources/fonts/*.otf"
    "${CMAKE_SOURCE_DIR}/resources/fonts/*.txt"
    "${CMAKE_SOURCE_DIR}/resources/themes/*.json"
    "${CMAKE_SOURCE_DIR}/resources/presets/*.json")

set(KAVRO_RESOURCE_OUTPUT_ROOTS "${CMAKE_BINARY_DIR}/programs" "${CMAKE_BINARY_DIR}/tests")
# Both folders exist even before scripts/install-deps.sh has put the fonts in: the search for the
# resources folder asks for both.
foreach(root IN LISTS KAVRO_RESOURCE_OUTPUT_ROOTS)
    file(MAKE_DIRECTORY "${root}/resources/fonts" "${root}/resources/themes")
endforeach()
set(kavro_resource_outputs)
foreach(source IN LISTS KAVRO_RESOURCE_FILES)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/resources" "${source}")
    set(outputs)
    if(relative MATCHES "^presets/")
        set(outputs "${CMAKE_BINARY_DIR}/programs/${relative}")
    else()
        foreach(root IN LISTS KAVRO_RESOURCE_OUTPUT_ROOTS)
            list(APPEND outputs "${root}/resources/${relative}")
        endforeach()
    endif()
    set(commands)
    foreach(output IN LISTS outputs)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${output}")
    endforeach()
    add_custom_command(
        OUTPUT ${outputs}
        ${commands}
        DEPENDS "${source}"
        COMMENT "copy ${relative}"
        VERBATIM)
    list(APPEND kavro_resource_outputs ${outputs})
endforeach()

add_custom_target(kavro_resources ALL DEPENDS ${kavro_resource_outputs})

# "cmake --install <build> --prefix <folder>" puts the programs into <folder>/bin with the same
# neighbours as in the build: shaders/, resources/ and presets/; the licence and the third-party
# notices go beside them.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/resources/fonts" "${CMAKE_SOURCE_DIR}/resources/themes"
        DESTINATION "${CMAKE_INSTALL_BINDIR}/resources"
        FILES_MATCHING PATTERN "*.ttf" PATTERN "*.otf" PATTERN "*.txt" PATTERN "*.json")
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES"
        DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/resources/presets/" DESTINATION "${CMAKE_INSTALL_BINDIR}/presets"
        FILES_MATCHING PATTERN "*.json")
