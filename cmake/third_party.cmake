# Targets for the dependencies. Debian 12 packages come from the system; the Debian 13 headers and
# the Dear ImGui source come from .deps/ (scripts/install-deps.sh). Single-header libraries are
# implemented once each, in their own file under third_party/, with their warnings silenced.

find_package(Threads REQUIRED)
if(WIN32)
    # Cross-compiled for Windows (cmake/windows/toolchain.cmake): the header-only libraries come from
    # the host's Debian packages, the compiled ones from cmake/windows/build-dependencies.cmake.
    include(cmake/windows/host_headers.cmake)
else()
    find_package(nlohmann_json 3.11 REQUIRED)
    set(KAVRO_HOST_HEADERS /usr/include)
    set(KAVRO_HOST_HEADER_TARGET)
endif()
find_package(PkgConfig REQUIRED)
find_package(Snappy CONFIG QUIET)
if(NOT TARGET Snappy::snappy)
    find_library(SNAPPY_LIBRARY snappy REQUIRED)
    find_path(SNAPPY_INCLUDE_DIR snappy.h REQUIRED)
    add_library(Snappy::snappy UNKNOWN IMPORTED)
    set_target_properties(Snappy::snappy PROPERTIES IMPORTED_LOCATION "${SNAPPY_LIBRARY}")
    if(NOT SNAPPY_INCLUDE_DIR STREQUAL "/usr/include")
        set_target_properties(Snappy::snappy PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${SNAPPY_INCLUDE_DIR}")
    endif()
endif()

if(WIN32)
    # What the platform library calls on Windows: the splash (user32, gdi32), the dialogs and the
    # shell (ole32, uuid, shell32, comdlg32) and the memory dump (dbghelp).
    set(KAVRO_WINDOWS_SYSTEM_LIBRARIES ole32 shell32 gdi32 user32 dbghelp uuid comdlg32)
else()
    # The start-up splash window: Xlib, Xft (anti-aliased text through fontconfig, drawn with Xrender)
    # and the shape extension (a window that lets the pointer through).
    pkg_check_modules(KAVRO_X11 REQUIRED IMPORTED_TARGET x11 xft xrender xext fontconfig)
endif()

set(KAVRO_TRIXIE_INCLUDE "${KAVRO_DEPS_ROOT}/root/usr/include")
set(KAVRO_IMGUI_DIR "${KAVRO_DEPS_ROOT}/imgui")
if(NOT EXISTS "${KAVRO_TRIXIE_INCLUDE}/miniaudio.h"
   OR (NOT KAVRO_HEADLESS AND (NOT EXISTS "${KAVRO_TRIXIE_INCLUDE}/vk_mem_alloc.h" OR NOT EXISTS "${KAVRO_IMGUI_DIR}/imgui.h")))
    message(FATAL_ERROR "Dependencies missing in ${KAVRO_DEPS_ROOT}: run scripts/install-deps.sh")
endif()

set(KAVRO_THIRD_PARTY_FLAGS -w)

function(kavro_third_party name)
    cmake_parse_arguments(arg "" "" "SOURCES;INCLUDES;DEFINES;LINKS;OPTIONS" ${ARGN})
    add_library(${name} STATIC ${arg_SOURCES})
    target_compile_options(${name} PRIVATE ${KAVRO_THIRD_PARTY_FLAGS} ${arg_OPTIONS})
    target_include_directories(${name} SYSTEM PUBLIC ${arg_INCLUDES})
    target_compile_definitions(${name} PUBLIC ${arg_DEFINES})
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
endfunction()

find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# stb_image_write for the PNG writer. stb_image itself is not for files from strangers: the program
# decodes pictures with libpng and libjpeg-turbo, and only tests and benchmarks use stb_image, as the
# reference the decoder is compared with.
kavro_third_party(kavro_stb
    SOURCES third_party/stb_impl.cpp
    INCLUDES "${KAVRO_HOST_HEADERS}/stb")
kavro_third_party(kavro_stb_image_reference
    SOURCES third_party/stb_image_reference_impl.cpp
    INCLUDES "${KAVRO_HOST_HEADERS}/stb")

kavro_third_party(kavro_tinygltf
    SOURCES third_party/tinygltf_impl.cpp
    DEFINES TINYGLTF_NO_STB_IMAGE TINYGLTF_NO_STB_IMAGE_WRITE TINYGLTF_USE_CPP14
    LINKS nlohmann_json::nlohmann_json
    OPTIONS -O1)

kavro_third_party(kavro_tinyobjloader
    SOURCES third_party/tinyobjloader_impl.cpp
    LINKS ${KAVRO_HOST_HEADER_TARGET})

kavro_third_party(kavro_nanosvg
    SOURCES third_party/nanosvg_impl.cpp
    INCLUDES "${KAVRO_TRIXIE_INCLUDE}/nanosvg")

kavro_third_party(kavro_miniaudio
    SOURCES third_party/miniaudio_impl.cpp
    INCLUDES "${KAVRO_TRIXIE_INCLUDE}"
    LINKS Threads::Threads ${CMAKE_DL_LIBS} m
    OPTIONS -O1)

# What the headless subsystems may use.
add_library(kavro_third_party_headless INTERFACE)
target_link_libraries(kavro_third_party_headless INTERFACE
    kavro_stb kavro_tinygltf kavro_tinyobjloader kavro_nanosvg kavro_miniaudio Snappy::snappy PNG::PNG JPEG::JPEG
    nlohmann_json::nlohmann_json Threads::Threads)

# The window and GPU side: not looked for in a headless build.
if(KAVRO_HEADLESS)
    return()
endif()

if(WIN32)
    # GLFW's own package file; volk loads vulkan-1.dll at run time, so only the headers are needed.
    find_package(glfw3 3.3 CONFIG REQUIRED)
    set(KAVRO_GLFW glfw)
    add_library(Vulkan::Headers INTERFACE IMPORTED)
    target_link_libraries(Vulkan::Headers INTERFACE kavro_host_headers)
else()
    pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
    set(KAVRO_GLFW PkgConfig::GLFW3)
    find_package(Vulkan REQUIRED)
endif()

kavro_third_party(kavro_volk
    SOURCES third_party/volk_impl.c
    DEFINES VK_NO_PROTOTYPES
    LINKS Vulkan::Headers ${CMAKE_DL_LIBS})

kavro_third_party(kavro_vma
    SOURCES third_party/vma_impl.cpp
    INCLUDES "${KAVRO_TRIXIE_INCLUDE}"
    DEFINES VMA_STATIC_VULKAN_FUNCTIONS=0 VMA_DYNAMIC_VULKAN_FUNCTIONS=1
    LINKS kavro_volk)

kavro_third_party(kavro_imgui
    SOURCES
        "${KAVRO_IMGUI_DIR}/imgui.cpp"
        "${KAVRO_IMGUI_DIR}/imgui_draw.cpp"
        "${KAVRO_IMGUI_DIR}/imgui_tables.cpp"
        "${KAVRO_IMGUI_DIR}/imgui_widgets.cpp"
        "${KAVRO_IMGUI_DIR}/backends/imgui_impl_glfw.cpp"
        "${KAVRO_IMGUI_DIR}/backends/imgui_impl_vulkan.cpp"
        third_party/imgui_item_hooks.cpp
    INCLUDES "${KAVRO_IMGUI_DIR}" "${KAVRO_IMGUI_DIR}/backends"
    # 32-bit characters, so that a character beyond U+FFFF typed into a field reaches the text whole.
    DEFINES IMGUI_IMPL_VULKAN_NO_PROTOTYPES IMGUI_USE_WCHAR32
    # The item hooks (third_party/imgui_item_hooks.hpp): off until a test sets a context's flag.
    OPTIONS -DIMGUI_ENABLE_TEST_ENGINE
    LINKS ${KAVRO_GLFW} kavro_volk)

add_library(kavro_gpu INTERFACE)
target_link_libraries(kavro_gpu INTERFACE kavro_volk kavro_vma kavro_imgui ${KAVRO_GLFW})
