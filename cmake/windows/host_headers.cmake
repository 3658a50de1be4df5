# The header-only libraries of the Windows build, from the host's Debian packages. The host's
# /usr/include cannot go on the cross compiler's include path (its C library headers would hide
# mingw-w64's), so the build folder gets a folder of links to just these libraries.
set(KAVRO_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
set(kavro_host_header_entries nlohmann stb vulkan vk_video volk.h volk.c tiny_gltf.h tiny_obj_loader.h)
file(MAKE_DIRECTORY "${KAVRO_HOST_HEADERS}")
foreach(entry IN LISTS kavro_host_header_entries)
    if(NOT EXISTS "/usr/include/${entry}")
        message(FATAL_ERROR "/usr/include/${entry} missing: run scripts/install-deps.sh")
    endif()
    if(NOT EXISTS "${KAVRO_HOST_HEADERS}/${entry}")
        file(CREATE_LINK "/usr/include/${entry}" "${KAVRO_HOST_HEADERS}/${entry}" SYMBOLIC)
    endif()
endforeach()

add_library(kavro_host_headers INTERFACE)
target_include_directories(kavro_host_headers SYSTEM INTERFACE "${KAVRO_HOST_HEADERS}")
set(KAVRO_HOST_HEADER_TARGET kavro_host_headers)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_link_libraries(nlohmann_json::nlohmann_json INTERFACE kavro_host_headers)
