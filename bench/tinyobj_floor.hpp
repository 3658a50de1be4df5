#pragma once

// The floor the OBJ loading benchmarks measure against: tinyobjloader reading a file as it is, with
// triangulation and its colour fallback, and nothing else.

#include <tiny_obj_loader.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kavro_engine::bench {

// Whether tinyobjloader parsed the file; its shapes are handed to `keep` so the parse is not optimised out.
template <class Keep> bool tinyObjParses(const std::filesystem::path& path, Keep&& keep)
{
    std::ifstream in(path, std::ios::binary);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    std::string error;
    tinyobj::MaterialFileReader reader(path.parent_path().string() + "/");
    const bool loaded = tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, &in, &reader, true, true);
    keep(shapes);
    return loaded;
}

} // namespace kavro_engine::bench
