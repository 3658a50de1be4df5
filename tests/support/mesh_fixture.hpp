#pragma once

// Triangle meshes written as OBJ text, glTF with an external buffer and GLB, for loader tests and
// benchmarks. Header-only, so that benchmarks can use it without the test support library.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kavro_engine::test {

struct TriangleSoup {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint32_t> indices; // three per triangle, counted from 0
};

// A flat, slightly wavy grid of columns x rows cells, two triangles per cell.
inline TriangleSoup gridMesh(int columns, int rows)
{
    TriangleSoup soup;
    soup.positions.reserve(static_cast<std::size_t>(columns + 1) * (rows + 1) * 3);
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            soup.positions.push_back(static_cast<float>(c));
            soup.positions.push_back(static_cast<float>(r));
            soup.positions.push_back(static_cast<float>((c * 7 + r * 3) % 5) * 0.1f);
        }
    }
    const auto stride = static_cast<uint32_t>(columns + 1);
    soup.indices.reserve(static_cast<std::size_t>(columns) * rows * 6);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rows); ++r) {
        for (uint32_t c = 0; c < static_cast<uint32_t>(columns); ++c) {
            const uint32_t a = r * stride + c;
            soup.indices.insert(soup.indices.end(), {a, a + 1, a + stride + 1, a, a + stride + 1, a + stride});
        }
    }
    return soup;
}

inline void appendNumber(std::string& out, auto value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// "v x y z" lines, then "f a b c" lines (1-based).
inline std::string objText(const TriangleSoup& soup)
{
    std::string text;
    text.reserve(soup.positions.size() * 8 + soup.indices.size() * 8);
    for (std::size_t i = 0; i + 2 < soup.positions.size(); i += 3) {
        text += "v ";
        appendNumber(text, soup.positions[i]);
        text += ' ';
        appendNumber(text, soup.positions[i + 1]);
        text += ' ';
        appendNumber(text, soup.positions[i + 2]);
        text += '\n';
    }
    for (std::size_t i = 0; i + 2 < soup.indices.size(); i += 3) {
        text += "f ";
        appendNumber(text, soup.indices[i] + 1);
        text += ' ';
        appendNumber(text, soup.indices[i + 1] + 1);
        text += ' ';
        appendNumber(text, soup.indices[i + 2] + 1);
        text += '\n';
    }
    return text;
}

// Positions (float VEC3) followed by indices (u32).
inline std::vector<uint8_t> gltfBufferBytes(const TriangleSoup& soup)
{
    const std::size_t positionBytes = soup.positions.size() * sizeof(float);
    std::vector<uint8_t> bytes(positionBytes + soup.indices.size() * sizeof(uint32_t));
    std::memcpy(bytes.data(), soup.positions.data(), positionBytes);
    std::memcpy(bytes.data() + positionBytes, soup.indices.data(), soup.indices.size() * sizeof(uint32_t));
    return bytes;
}

// One scene, one node, one triangle primitive over gltfBufferBytes. An empty bufferUri leaves the
// buffer to the GLB container's binary chunk. `assetExtras`, when given, is the JSON text of the
// asset's "extras".
inline std::string gltfJson(const TriangleSoup& soup, const std::string& bufferUri, const std::string& assetExtras = {})
{
    const std::size_t positionBytes = soup.positions.size() * sizeof(float);
    const std::size_t indexBytes = soup.indices.size() * sizeof(uint32_t);
    float low[3] = {0, 0, 0};
    float high[3] = {0, 0, 0};
    for (std::size_t i = 0; i < soup.positions.size(); ++i) {
        const float v = soup.positions[i];
        if (i < 3 || v < low[i % 3]) low[i % 3] = v;
        if (i < 3 || v > high[i % 3]) high[i % 3] = v;
    }
    std::string text = R"({"asset": {"version": "2.0")";
    if (!assetExtras.empty()) text += R"(, "extras": )" + assetExtras;
    text += R"(}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],)";
    text += R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "mode": 4}]}],)";
    text += R"("buffers": [{)";
    if (!bufferUri.empty()) text += R"("uri": ")" + bufferUri + R"(", )";
    text += R"("byteLength": )" + std::to_string(positionBytes + indexBytes) + "}],";
    text += R"("bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" + std::to_string(positionBytes) +
            R"(}, {"buffer": 0, "byteOffset": )" + std::to_string(positionBytes) + R"(, "byteLength": )" +
            std::to_string(indexBytes) + "}],";
    text += R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
            std::to_string(soup.positions.size() / 3) + R"(, "type": "VEC3", "min": [)";
    for (int k = 0; k < 3; ++k) {
        if (k) text += ", ";
        appendNumber(text, low[k]);
    }
    text += "], \"max\": [";
    for (int k = 0; k < 3; ++k) {
        if (k) text += ", ";
        appendNumber(text, high[k]);
    }
    text += R"(]}, {"bufferView": 1, "componentType": 5125, "count": )" + std::to_string(soup.indices.size()) +
            R"(, "type": "SCALAR"}]})";
    return text;
}

inline void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

// A GLB container: header, JSON chunk (padded with spaces), binary chunk (padded with zeros).
inline std::vector<uint8_t> glbBytes(const TriangleSoup& soup, const std::string& assetExtras = {})
{
    std::string json = gltfJson(soup, "", assetExtras);
    while (json.size() % 4 != 0)
        json.push_back(' ');
    std::vector<uint8_t> binary = gltfBufferBytes(soup);
    while (binary.size() % 4 != 0)
        binary.push_back(0);
    std::vector<uint8_t> out;
    out.reserve(28 + json.size() + binary.size());
    appendU32(out, 0x46546C67u); // "glTF"
    appendU32(out, 2);
    appendU32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + binary.size()));
    appendU32(out, static_cast<uint32_t>(json.size()));
    appendU32(out, 0x4E4F534Au); // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    appendU32(out, static_cast<uint32_t>(binary.size()));
    appendU32(out, 0x004E4942u); // "BIN\0"
    out.insert(out.end(), binary.begin(), binary.end());
    return out;
}

} // namespace kavro_engine::test
