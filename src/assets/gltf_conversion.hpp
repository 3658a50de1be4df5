#pragma once

// Turning a glTF document read by tinygltf into a PreviewMesh: pictures become textures, the node
// hierarchy is walked with world matrices, and every primitive adds world-space vertices, edges,
// triangles, materials and texture coordinates. Also the loader set-up that reads a model's files by
// the model-file rule.

#include "assets/model_file_scope.hpp"
#include "document/bounded_file_read.hpp"
#include "mesh/preview_mesh.hpp"

#include <tiny_gltf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kavro_engine {

// 4x4 float matrix, column-major as glTF stores it: column c, row r at 4c + r.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// tinygltf's picture loader replacement: decodes with the program's own decoder to RGBA8.
bool decodeGltfImage(tinygltf::Image* image, const int imageIndex, std::string* error, std::string* warning,
                     int requestedWidth, int requestedHeight, const unsigned char* bytes, int byteCount,
                     void* userData);

void copyGltfTextures(const tinygltf::Model& model, PreviewMesh& mesh);
// Converts node `nodeIndex` and its subtree. A node that is its own ancestor is skipped on the path
// that reaches it again, so a cyclic hierarchy ends.
// A node listed under several parents is converted once per path, and a primitive may reuse the
// accessors of another, so a small file can ask for a great many vertices. What one load may produce
// is taken from what the file holds: as many vertices as its buffers hold positions and as many index
// reads as they hold bytes, and never less than the mesh vertex budget (with six indices a vertex) so
// that a small model's meshes may be instanced up to it; node instances as many as it has nodes, and
// never less than 65536.
// The walk stops, with `exceeded` naming the limit, before a primitive would pass one (nothing of it
// is read or reserved) or once the instances reached over all the calls of one load pass theirs.
struct GltfWalkBudget {
    std::size_t vertexLimit = 0;
    std::size_t indexLimit = 0;
    std::size_t instanceLimit = 0;
    std::size_t instancesReached = 0;
    std::size_t indicesRead = 0;
    std::string exceeded;
};
GltfWalkBudget gltfWalkBudget(const tinygltf::Model& model);
void convertGltfNode(const tinygltf::Model& model, int nodeIndex, const Mat4& parent, PreviewMesh& mesh,
                     GltfWalkBudget& budget);
void convertGltfNode(const tinygltf::Model& model, int nodeIndex, const Mat4& parent, PreviewMesh& mesh);
// True when the primitive's indices could be read.
bool convertGltfPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const Mat4& world,
                          PreviewMesh& mesh);

Mat4 gltfNodeLocalMatrix(const tinygltf::Node& node);
Mat4 multiplyMat4(const Mat4& parent, const Mat4& local);
Vec3 transformPoint(const Mat4& matrix, const Vec3& point);

bool readGltfIndex(const tinygltf::Accessor& accessor, const tinygltf::BufferView& view, const tinygltf::Buffer& buffer,
                   std::size_t i, uint32_t& out);
bool readGltfVec2(const tinygltf::Accessor& accessor, const tinygltf::BufferView& view, const tinygltf::Buffer& buffer,
                  std::size_t i, Vec2& out);

// The bytes all the files a model reads may take together (a buffer or picture file named many times
// counts each time), and which files it may read. Must outlive every load of the loader it is
// installed on; one scope serves one load.
struct GltfFileScope {
    std::uintmax_t byteAllowance = kMeshFileMaxBytes;
    std::uintmax_t bytesRead = 0;
    ModelFileScope files;
    // The name the loader is handed for the model, and the text it puts before every name it joins
    // onto the model's folder.
    std::string modelName;
    std::string folderPrefix;
};

// Installs tinygltf file-system callbacks for loading `files.model` and returns the name to hand the
// loader for it. The model itself is read where it lies; every other file the loader asks for is
// located by locateModelFile from the name the loader joined onto the model's folder, and read, once
// resolved, only when the model-file rule allows it. The loader's fallback to the working folder is
// never answered. Only regular files are read, opened without blocking, within the scope's byte
// allowance; writing is refused.
[[nodiscard]] std::string installGltfFileScope(tinygltf::TinyGLTF& loader, GltfFileScope& scope,
                                               const ModelFileScope& files);
// Installs decodeGltfImage as the loader's picture decoder.
void installGltfImageDecoder(tinygltf::TinyGLTF& loader);

} // namespace kavro_engine
