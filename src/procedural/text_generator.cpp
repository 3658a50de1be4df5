// The text generator: lays out lines, words and glyphs of the block font and builds one mesh.

#include "procedural/text_generator.hpp"

#include "mesh/mesh_edges.hpp"
#include "procedural/mesh_vertex_budget.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/text_glyph_table.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

// Turns the text of a procedural asset into one mesh centred on the origin, with nested groups for
// the whole text, its lines, words and glyphs. TextGenerator::generate validates, reads the
// clamped parameters and weighs the vertex count before it builds geometry. layoutText then
// measures every line, because the first baseline depends on the line count and the text's bounds
// on the widest line. TextMeshBuild walks the lines in order, moving a pen along each and adding
// glyph solids to the shared result. Text is handled byte by byte, and the layout holds views into
// the parameters' string, so the parameters must outlive it.
constexpr std::string_view kTextGeneratorDisplayName = "Text";
constexpr std::string_view kTextGeneratorCategory = "Procedural";
// A bake compares this number with the one stored in a definition; when they differ it stores this
// one and clears the definition's generation key.
constexpr uint32_t kTextGeneratorVersion = 3;
constexpr std::string_view kTextGeneratorIdError = "Text generatorId must be 'text'";
constexpr std::string_view kTextNoVisibleCharacterError = "Text content must contain a visible character";
constexpr std::string_view kTextStagePreparing = "Preparing text layout";
constexpr std::string_view kTextStageGlyphs = "Building text glyphs";
constexpr std::string_view kTextStageComplete = "Text generation complete";
constexpr std::string_view kTextBakedTableWarning =
    "Text uses baked DEZ table geometry generated from make_text_mesh.py --font table.";
// These keys are shared by parseTextParameters and textParameterDefaults, so a default is written
// under the name it is read by.
constexpr const char* kTextFontSizeKey = "fontSize";
constexpr const char* kTextLetterSpacingKey = "letterSpacing";
constexpr const char* kTextLineSpacingKey = "lineSpacing";
constexpr float kTextDefaultFontSize = 1.0f;
// The lower bound is above zero, so the glyph scale and line height derived from the font size
// stay positive.
constexpr float kTextMinFontSize = 0.05f;
constexpr float kTextMaxFontSize = 20.0f;
constexpr float kTextDefaultLetterSpacing = 0.0f;
// At -2 the letter gap is minus a third of the font size, so a line of narrow glyphs can add up to
// a negative width; lineWidth clamps that to zero.
constexpr float kTextMinLetterSpacing = -2.0f;
constexpr float kTextMaxLetterSpacing = 10.0f;
constexpr float kTextDefaultLineSpacing = 1.2f;
constexpr float kTextMinLineSpacing = 0.5f;
constexpr float kTextMaxLineSpacing = 4.0f;
// Floor for the widest line, so the text's group and the mesh bounds keep a width above zero even
// when every line measures zero.
constexpr float kTextMinimumWidth = 0.001f;
constexpr std::string_view kTextBudgetSubject = "Text";

// A fixed ASCII set, independent of the locale. Validation, the vertex count and the glyph
// emission all use this test and must agree on what is drawn: a byte skipped in one but drawn in
// another would make the budget check wrong.
bool isTextSpace(unsigned char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

// A missing or non-numeric value gives the fallback, while a number out of range gives the nearer
// bound: a font size of 50 becomes 20, but the string "50" becomes 1. The comparison is made in
// double, so a huge number is clamped before it is narrowed to float.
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

// With the default font size 1, line spacing 1.2 and letter spacing 0, the scale is about 0.667,
// the line height 1, the line advance 1.2 and the gap 0. The line height always comes back to the
// font size, and the gap is a sixth of the font size per unit of letter spacing.
TextMetrics textMetrics(const TextParameters& parameters)
{
    TextMetrics metrics;
    metrics.scale = parameters.fontSize / 1.5f;
    metrics.lineHeight = metrics.scale * 1.5f;
    metrics.lineAdvance = parameters.lineSpacing * parameters.fontSize;
    metrics.letterGap = parameters.fontSize / 6.0f * parameters.letterSpacing;
    return metrics;
}

// Gives one line more than there are newlines, so there is always at least one: "a\n" gives "a"
// and an empty line, and empty text gives one empty line. A '\r' stays in its line and is treated
// as a space later. The views point into the caller's text.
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
    // The loop adds a gap after every byte, the last included; a line ends at its last glyph's
    // advance, so that one gap is taken off.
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
               EdgeSet& knownEdges, SemanticGroup& group)
{
    const TextGlyphTable& table = textGlyphTable();
    // Table indices count from the glyph's own first vertex; adding this base turns them into mesh
    // indices, so it must be taken before the vertices are appended.
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (uint32_t v = 0; v < glyph.vertexCount; ++v) {
        const std::array<float, 3>& corner = table.vertices[glyph.firstVertex + v];
        mesh.vertices.push_back({scale * corner[0] + penX, scale * corner[1] + penY, scale * corner[2]});
    }
    // Runs through the index table across all polygons of the glyph, since a polygon's start is
    // known only from the sizes of those before it.
    std::size_t index = glyph.firstIndex;
    // Holds one polygon's corners, so the table's polygons may have at most four.
    std::array<uint32_t, 4> cornerBuffer{};
    for (uint32_t p = 0; p < glyph.polygonCount; ++p) {
        const uint8_t size = table.polygonSizes[glyph.firstPolygon + p];
        for (uint8_t k = 0; k < size; ++k)
            cornerBuffer[k] = base + static_cast<uint32_t>(table.indices[index++]);
        // Skipped only after its indices are consumed; otherwise the next polygon would start at
        // the wrong place.
        if (size <= 2) continue;
        const std::span<const uint32_t> corners(cornerBuffer.data(), size);
        forEachFanTriangle(corners, [&](uint32_t a, uint32_t b, uint32_t c) {
            // The index is taken before the triangle is appended, so it is the new triangle's own.
            // The cluster list grows in step with the triangles, one entry each.
            group.triangleIndices.push_back(static_cast<uint32_t>(mesh.triangles.size()));
            mesh.triangles.push_back({a, b, c});
            mesh.triangleClusters.push_back(cluster);
        });
        forEachRingSide(corners, [&](uint32_t a, uint32_t b) {
            // A side shared by two polygons of the glyph is recorded once. The edge is already
            // appended when the group notes it, hence the size minus one below.
            if (!appendNewEdge(mesh, knownEdges, a, b)) return;
            group.edgeIndices.push_back(static_cast<uint32_t>(mesh.edges.size() - 1));
            mesh.edgeClusters.push_back(cluster);
        });
    }
}

void appendIndices(std::vector<uint32_t>& target, const std::vector<uint32_t>& source)
{
    target.insert(target.end(), source.begin(), source.end());
}

// Where the lines go: their widths, the widest, and the first baseline (lines step down by the
// line advance).
struct TextLayout {
    TextMetrics metrics;
    // Views into the text of the parameters given to layoutText; widths has one entry for each, in
    // the same order.
    std::vector<std::string_view> lines;
    std::vector<float> widths;
    float widest = 0.0f;
    float firstBaseline = 0.0f;
    float lineAdvance = 0.0f;

    float lineCount() const { return static_cast<float>(lines.size()); }
};

TextLayout layoutText(const TextParameters& parameters)
{
    TextLayout layout;
    layout.metrics = textMetrics(parameters);
    layout.lines = splitLines(parameters.text);
    layout.widths.reserve(layout.lines.size());
    for (const std::string_view line : layout.lines) {
        layout.widths.push_back(lineWidth(line, layout.metrics));
        layout.widest = std::max(layout.widest, layout.widths.back());
    }
    layout.widest = std::max(layout.widest, kTextMinimumWidth);
    layout.lineAdvance = layout.metrics.lineAdvance;
    // Centres the block on y = 0. Two lines at the defaults give 1.2 * 0.5 - 0.5 = 0.1 for the
    // first baseline and -1.1 for the second, so the block spans from -1.1 to 0.1 + 1 = 1.1.
    layout.firstBaseline = (layout.lineCount() - 1.0f) * layout.lineAdvance * 0.5f - layout.metrics.lineHeight * 0.5f;
    return layout;
}

// The mesh and groups of one generation, built line by line. Group 0 is the whole text.
class TextMeshBuild {
public:
    TextMeshBuild(ProceduralGenerationResult& result, std::size_t totalBytes)
        : result_(result), totalBytes_(static_cast<float>(totalBytes))
    {
        report_.stage = std::string(kTextStageGlyphs);
        // One space, filled rather than copied from a literal: GCC 12 misreads the copy of a
        // one-character literal at -O3 as an overlapping memcpy (-Wrestrict).
        report_.detail.assign(1, ' ');
    }

    // Adds line j with its words and glyphs; false when the progress callback asks to cancel.
    bool emitLine(const TextLayout& layout, std::size_t j, ProceduralGenerationContext& context)
    {
        const std::string_view line = layout.lines[j];
        const float width = layout.widths[j];
        baseline_ = layout.firstBaseline - static_cast<float>(j) * layout.lineAdvance;
        lineId_ = "line-" + std::to_string(j);
        // Kept as an index, not a reference, because the group list grows while the line is built
        // and may move its elements.
        lineGroup_ = result_.semanticGroups.size();
        result_.semanticGroups.push_back(makeGroup(lineId_, "Line " + std::to_string(j + 1), "text", -width / 2.0f,
                                                   baseline_, width / 2.0f, baseline_ + layout.metrics.lineHeight));
        // Each line is centred on x = 0 by its own width, not aligned to the widest one.
        float x = -width / 2.0f;
        // A word does not run on over a line break, so each line starts without an open word.
        openWord_ = kNoWord;
        for (std::size_t p = 0; p < line.size(); ++p) {
            // Reported before the byte is placed. Newlines count in the total but not in the
            // counter, so "ab\nc" reports 0, 0.25 and 0.5. The total cannot be zero here, since
            // the loop runs only when there is a byte.
            report_.fraction = static_cast<float>(counter_) / totalBytes_;
            report_.detail[0] = textGlyphCharacter(static_cast<unsigned char>(line[p]));
            if (!context.reportProgress(report_)) return false;
            const TextGlyphRecord& glyph = textGlyphFor(static_cast<unsigned char>(line[p]));
            const float advance = glyph.advance * layout.metrics.scale;
            emitCharacter(line[p], glyph, j, p, x, advance, layout.metrics.scale);
            // Spaces move the pen and the counter too, although they add no geometry.
            x = x + layout.metrics.letterGap + advance;
            ++counter_;
        }
        return true;
    }

private:
    static constexpr std::size_t kNoWord = static_cast<std::size_t>(-1);

    // A space closes the open word; any other byte opens one if needed and adds its glyph.
    void emitCharacter(char character, const TextGlyphRecord& glyph, std::size_t j, std::size_t p, float x,
                       float advance, float scale)
    {
        if (isTextSpace(static_cast<unsigned char>(character))) {
            openWord_ = kNoWord;
            return;
        }
        std::vector<SemanticGroup>& groups = result_.semanticGroups;
        const float top = baseline_ + glyph.height * scale;
        if (openWord_ == kNoWord) {
            openWord_ = groups.size();
            // The id uses the byte's position in its line, while glyph ids use the counter over
            // all lines: in "ab\ncd" the letter c opens "word-1-0" and is "glyph-2".
            groups.push_back(makeGroup("word-" + std::to_string(j) + "-" + std::to_string(p), "Word", lineId_, x,
                                       baseline_, x + advance, top));
        }
        // Built outside the list and appended last, so its indices can be copied into the other
        // groups first. The counter is both its id number and its cluster in the mesh.
        SemanticGroup glyphGroup =
            makeGroup("glyph-" + std::to_string(counter_),
                      std::string("Glyph '") + textGlyphCharacter(static_cast<unsigned char>(character)) + "'",
                      groups[openWord_].id, x, baseline_, x + advance, top);
        emitGlyph(glyph, x, baseline_, scale, counter_, result_.mesh, knownEdges_, glyphGroup);
        // The text, line and word groups each hold the indices of all glyphs below them, so a
        // group can be used without walking its children.
        for (const std::size_t target : {std::size_t{0}, lineGroup_, openWord_}) {
            appendIndices(groups[target].edgeIndices, glyphGroup.edgeIndices);
            appendIndices(groups[target].triangleIndices, glyphGroup.triangleIndices);
        }
        // This reference points into the list and must not be used after the append below, which
        // may move the elements.
        SemanticGroup& word = groups[openWord_];
        word.maxX = std::max(word.maxX, glyphGroup.maxX);
        word.maxY = std::max(word.maxY, glyphGroup.maxY);
        groups.push_back(std::move(glyphGroup));
    }

    ProceduralGenerationResult& result_;
    // Length of the whole text, newlines included; used only for the progress fraction.
    float totalBytes_;
    GenerationProgress report_; // reused for every character
    // Lives as long as the build, but as every glyph brings its own vertices, edges are shared
    // only within a glyph.
    EdgeSet knownEdges_;
    uint32_t counter_ = 0; // characters placed so far, over all lines
    float baseline_ = 0.0f;
    std::string lineId_;
    std::size_t lineGroup_ = 0;
    std::size_t openWord_ = kNoWord;
};

} // namespace

// Sums what emitGlyph would append for the same text without building anything: newlines and other
// spaces add nothing, and a repeated character counts each time. The sum is a double, so a very
// long text cannot wrap it round.
double textVertexCount(std::string_view text)
{
    double vertices = 0.0;
    for (const char byte : text) {
        if (isTextSpace(static_cast<unsigned char>(byte))) continue;
        vertices += textGlyphFor(static_cast<unsigned char>(byte)).vertexCount;
    }
    return vertices;
}

// Does not fail on a wrong type: parameters that are no object give a default TextParameters, and
// a text that is no string keeps the default one. validate and generate both read through here, so
// they see the same text.
TextParameters parseTextParameters(const nlohmann::json& parameters)
{
    TextParameters result;
    if (!parameters.is_object()) return result;
    const auto text = parameters.find("text");
    if (text != parameters.end() && text->is_string()) result.text = text->get<std::string>();
    result.fontSize =
        readClampedNumber(parameters, kTextFontSizeKey, kTextDefaultFontSize, kTextMinFontSize, kTextMaxFontSize);
    result.letterSpacing = readClampedNumber(parameters, kTextLetterSpacingKey, kTextDefaultLetterSpacing,
                                             kTextMinLetterSpacing, kTextMaxLetterSpacing);
    result.lineSpacing = readClampedNumber(parameters, kTextLineSpacingKey, kTextDefaultLineSpacing,
                                           kTextMinLineSpacing, kTextMaxLineSpacing);
    return result;
}

// Holds only the numeric settings, no text. Widening the floats to double is exact, so reading
// these values back gives the same floats.
nlohmann::json textParameterDefaults()
{
    nlohmann::json defaults = nlohmann::json::object();
    defaults[kTextFontSizeKey] = static_cast<double>(kTextDefaultFontSize);
    defaults[kTextLetterSpacingKey] = static_cast<double>(kTextDefaultLetterSpacing);
    defaults[kTextLineSpacingKey] = static_cast<double>(kTextDefaultLineSpacing);
    return defaults;
}

ProceduralGeneratorDescriptor TextGenerator::descriptor() const
{
    return {std::string(kTextGeneratorId), std::string(kTextGeneratorDisplayName), std::string(kTextGeneratorCategory),
            kTextGeneratorVersion};
}

// Gathers every fault rather than stopping at the first. Empty text and text of spaces alone both
// fail as having no visible character.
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
    // Checked here again, so generation does not rely on the caller having called validate.
    if (auto failure = validationFailure(validate(definition))) return std::move(*failure);
    ProceduralGenerationResult result;
    const TextParameters parameters = parseTextParameters(definition.parameters);
    if (!context.reportProgress({0.0f, false, std::string(kTextStagePreparing), {}})) {
        result.cancelled = true;
        return result;
    }
    // Weighed before anything is built: a text whose mesh would pass the budget costs nothing more.
    if (std::optional<std::string> tooLarge =
            meshVertexBudgetError(kTextBudgetSubject, textVertexCount(parameters.text))) {
        result.error = std::move(*tooLarge);
        return result;
    }

    const TextLayout layout = layoutText(parameters);
    // Must be the first group: emitCharacter adds each glyph's indices to group 0, and the lines
    // name "text" as their parent. Its bounds come from the layout alone, from the last baseline
    // up to the top of the first line.
    result.semanticGroups.push_back(makeGroup("text", "Text", "", -layout.widest / 2.0f,
                                              layout.firstBaseline - (layout.lineCount() - 1.0f) * layout.lineAdvance,
                                              layout.widest / 2.0f, layout.firstBaseline + layout.metrics.lineHeight));

    TextMeshBuild build(result, parameters.text.size());
    for (std::size_t j = 0; j < layout.lines.size(); ++j) {
        if (!build.emitLine(layout, j, context)) {
            // The result keeps the part built so far, so a caller must look at the cancelled flag
            // before using the mesh.
            result.cancelled = true;
            return result;
        }
    }

    result.mesh.boundsWidth = layout.widest;
    // From the last baseline to the top of the first line: two lines at the defaults give 1.2 + 1
    // = 2.2, the height of the text's group.
    result.mesh.boundsHeight = std::max((layout.lineCount() - 1.0f) * layout.lineAdvance + layout.metrics.lineHeight,
                                        layout.metrics.lineHeight);
    result.warnings.emplace_back(kTextBakedTableWarning);
    // The answer is ignored: the mesh is complete, so a cancel at this point has no effect.
    context.reportProgress({1.0f, false, std::string(kTextStageComplete), {}});
    return result;
}

} // namespace kavro_engine
