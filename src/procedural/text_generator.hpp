#pragma once

// The text generator ("text"): sets one or more lines of text in the block font and delivers them
// as a PreviewMesh with groups for the text, its lines, words and glyphs. Progress is reported once
// per character, so a long text can be cancelled between any two characters.

#include "procedural/procedural_generator.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct TextParameters {
    std::string text;
    float fontSize = 1.0f;
    float letterSpacing = 0.0f; // extra gap, in sixths of the font size
    float lineSpacing = 1.2f;   // baseline distance, in font sizes
};

// Missing keys and values of another type give the defaults; numbers are clamped.
TextParameters parseTextParameters(const nlohmann::json& parameters);

// The vertices the text's mesh will have: each glyph's, white space drawing none. Counted before the
// mesh is built, to refuse a text past the mesh vertex budget.
double textVertexCount(std::string_view text);

// The number parseTextParameters takes for each numeric key when the key is missing, as the float
// widened to double.
nlohmann::json textParameterDefaults();

class TextGenerator : public ProceduralGenerator {
public:
    ProceduralGeneratorDescriptor descriptor() const override;
    std::vector<std::string> validate(const ProceduralAssetDefinition& definition) const override;
    ProceduralGenerationResult generate(const ProceduralAssetDefinition& definition,
                                        ProceduralGenerationContext& context) const override;
};

} // namespace kavro_engine
