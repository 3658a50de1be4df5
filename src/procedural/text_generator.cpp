#include "procedural/text_generator.hpp"

#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/text_glyph_table.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace kavro_engine {

const TextGlyphRecord& textGlyphFor(unsigned char byte)
{
    if (byte < kFirstTextGlyphByte || byte > kLastTextGlyphByte) byte = '?';
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    return kTextGlyphRecords[byte - kFirstTextGlyphByte];
}

namespace {

bool isTextSpace(unsigned char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

float readClampedNumber(const nlohmann::json& parameters, const char* key, float fallback, float low, float high)
{
    const auto it = parameters.find(key);
    if (it == parameters.end() || !it->is_number()) return fallback;
    const double value = it->get<double>();
    if (value < low) return low;
    if (value > high) return high;
    return static_cast<float>(value);
}

struct TextMetrics {
    float scale = 0.0f;       // glyph scale s
    float lineHeight = 0.0f;  // h
    float lineAdvance = 0.0f; // w
    float letterGap = 0.0f;   // g
};

TextMetrics textMetrics(const TextParameters& parameters)
{
    TextMetrics metrics;
    metrics.scale = parameters.fontSize / 1.5f;
    metrics.lineHeight = metrics.scale * 1.5f;
    metrics.lineAdvance = parameters.lineSpacing * parameters.fontSize;
    metrics.letterGap = parameters.fontSize / 6.0f * parameters.letterSpacing;
    return metrics;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

float lineWidth(std::string_view line, const TextMetrics& metrics)
{
    float width = 0.0f;
    for (const char byte : line) {
        width += textGlyphFor(static_cast<unsigned char>(byte)).advance * metrics.scale + metrics.letterGap;
    }
    if (!line.empty()) width -= metrics.letterGap;
    return std::max(width, 0.0f);
}

SemanticGroup makeGroup(std::string id, std::string name, std::string parentId, float minX, float minY, float maxX,
                        float maxY)
{
    SemanticGroup group;
    group.id = std::move(id);
    group.name = std::move(name);
    group.parentId = std::move(parentId);
    group.minX = minX;
    group.minY = minY;
    group.maxX = maxX;
    group.maxY = maxY;
    return group;
}

// Appends one glyph's solid at the pen; its new edges and triangles are recorded in the group.
void emitGlyph(const TextGlyphRecord& glyph, float penX, float penY, float scale, uint32_t cluster, PreviewMesh& mesh,
               std::unordered_set<uint64_t>& edgeKeys, SemanticGroup& group)
{
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (uint32_t v = 0; v < glyph.vertexCount; ++v) {
        const float* corner = kTextGlyphVertices[glyph.firstVertex + v];
        mesh.vertices.push_back({scale * corner[0] + penX, scale * corner[1] + penY, scale * corner[2]});
    }
    std::size_t index = glyph.firstIndex;
    std::vector<uint32_t> corners;
    for (uint32_t p = 0; p < glyph.polygonCount; ++p) {
        const uint8_t size = kTextGlyphPolygonSizes[glyph.firstPolygon + p];
        corners.clear();
        for (uint8_t k = 0; k < size; ++k) corners.push_back(base + static_cast<uint32_t>(kTextGlyphIndices[index++]));
        if (size <= 2) continue;
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            group.triangleIndices.push_back(static_cast<uint32_t>(mesh.triangles.size()));
            mesh.triangles.push_back({corners[0], corners[i], corners[i + 1]});
            mesh.triangleClusters.push_back(cluster);
        }
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const uint32_t a = corners[i];
            const uint32_t b = corners[(i + 1) % corners.size()];
            const uint64_t key = (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
            if (!edgeKeys.insert(key).second) continue;
            group.edgeIndices.push_back(static_cast<uint32_t>(mesh.edges.size()));
            mesh.edges.push_back({a, b});
            mesh.edgeClusters.push_back(cluster);
        }
    }
}

void appendIndices(std::vector<uint32_t>& target, const std::vector<uint32_t>& source)
{
    target.insert(target.end(), source.begin(), source.end());
}

} // namespace

TextParameters parseTextParameters(const nlohmann::json& parameters)
{
    TextParameters result;
    if (!parameters.is_object()) return result;
    const auto text = parameters.find("text");
    if (text != parameters.end() && text->is_string()) result.text = text->get<std::string>();
    result.fontSize = readClampedNumber(parameters, "fontSize", kTextDefaultFontSize, kTextMinFontSize, kTextMaxFontSize);
    result.letterSpacing = readClampedNumber(parameters, "letterSpacing", kTextDefaultLetterSpacing,
                                             kTextMinLetterSpacing, kTextMaxLetterSpacing);
    result.lineSpacing =
        readClampedNumber(parameters, "lineSpacing", kTextDefaultLineSpacing, kTextMinLineSpacing, kTextMaxLineSpacing);
    return result;
}

ProceduralGeneratorDescriptor TextGenerator::descriptor() const
{
    return {std::string(kTextGeneratorId), std::string(kTextGeneratorDisplayName), std::string(kTextGeneratorCategory),
            kTextGeneratorVersion};
}

std::vector<std::string> TextGenerator::validate(const ProceduralAssetDefinition& definition) const
{
    std::vector<std::string> errors;
    if (definition.generatorId != kTextGeneratorId) errors.emplace_back(kTextGeneratorIdError);
    const std::string text = parseTextParameters(definition.parameters).text;
    const bool visible =
        std::any_of(text.begin(), text.end(), [](char byte) { return !isTextSpace(static_cast<unsigned char>(byte)); });
    if (!visible) errors.emplace_back(kTextNoVisibleCharacterError);
    return errors;
}

ProceduralGenerationResult TextGenerator::generate(const ProceduralAssetDefinition& definition,
                                                   ProceduralGenerationContext& context) const
{
    if (auto failure = validationFailure(validate(definition))) return std::move(*failure);
    ProceduralGenerationResult result;
    const TextParameters parameters = parseTextParameters(definition.parameters);
    const TextMetrics metrics = textMetrics(parameters);
    if (!context.reportProgress({0.0f, false, std::string(kTextStagePreparing), {}})) {
        result.cancelled = true;
        return result;
    }

    const std::vector<std::string_view> lines = splitLines(parameters.text);
    std::vector<float> widths;
    widths.reserve(lines.size());
    float widest = 0.0f;
    for (const std::string_view line : lines) {
        widths.push_back(lineWidth(line, metrics));
        widest = std::max(widest, widths.back());
    }
    widest = std::max(widest, kTextMinimumWidth);

    const float lineCount = static_cast<float>(lines.size());
    const float w = metrics.lineAdvance;
    const float h = metrics.lineHeight;
    const float y0 = (lineCount - 1.0f) * w * 0.5f - h * 0.5f;
    result.semanticGroups.push_back(
        makeGroup("text", "Text", "", -widest / 2.0f, y0 - (lineCount - 1.0f) * w, widest / 2.0f, y0 + h));

    PreviewMesh& mesh = result.mesh;
    std::unordered_set<uint64_t> edgeKeys;
    const float totalBytes = static_cast<float>(parameters.text.size());
    uint32_t counter = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const std::string_view line = lines[j];
        const float baseline = y0 - static_cast<float>(j) * w;
        const std::string lineId = "line-" + std::to_string(j);
        const std::size_t lineGroup = result.semanticGroups.size();
        result.semanticGroups.push_back(makeGroup(lineId, "Line " + std::to_string(j + 1), "text", -widths[j] / 2.0f,
                                                  baseline, widths[j] / 2.0f, baseline + h));
        float x = -widths[j] / 2.0f;
        std::ptrdiff_t openWord = -1;
        for (std::size_t p = 0; p < line.size(); ++p) {
            const auto byte = static_cast<unsigned char>(line[p]);
            const GenerationProgress report{static_cast<float>(counter) / totalBytes, false,
                                            std::string(kTextStageGlyphs), std::string(1, line[p])};
            if (!context.reportProgress(report)) {
                result.cancelled = true;
                return result;
            }
            const TextGlyphRecord& glyph = textGlyphFor(byte);
            const float advance = glyph.advance * metrics.scale;
            if (isTextSpace(byte)) {
                openWord = -1;
            } else {
                const float top = baseline + glyph.height * metrics.scale;
                if (openWord < 0) {
                    openWord = static_cast<std::ptrdiff_t>(result.semanticGroups.size());
                    result.semanticGroups.push_back(makeGroup("word-" + std::to_string(j) + "-" + std::to_string(p),
                                                              "Word", lineId, x, baseline, x + advance, top));
                }
                SemanticGroup glyphGroup =
                    makeGroup("glyph-" + std::to_string(counter), std::string("Glyph '") + line[p] + "'",
                              result.semanticGroups[static_cast<std::size_t>(openWord)].id, x, baseline, x + advance, top);
                emitGlyph(glyph, x, baseline, metrics.scale, counter, mesh, edgeKeys, glyphGroup);
                for (const std::size_t target : {std::size_t{0}, lineGroup, static_cast<std::size_t>(openWord)}) {
                    appendIndices(result.semanticGroups[target].edgeIndices, glyphGroup.edgeIndices);
                    appendIndices(result.semanticGroups[target].triangleIndices, glyphGroup.triangleIndices);
                }
                SemanticGroup& word = result.semanticGroups[static_cast<std::size_t>(openWord)];
                word.maxX = std::max(word.maxX, glyphGroup.maxX);
                word.maxY = std::max(word.maxY, glyphGroup.maxY);
                result.semanticGroups.push_back(std::move(glyphGroup));
            }
            x = x + metrics.letterGap + advance;
            ++counter;
        }
    }

    mesh.boundsWidth = widest;
    mesh.boundsHeight = std::max((lineCount - 1.0f) * w + h, h);
    result.warnings.emplace_back(kTextBakedTableWarning);
    context.reportProgress({1.0f, false, std::string(kTextStageComplete), {}});
    return result;
}

} // namespace kavro_engine
