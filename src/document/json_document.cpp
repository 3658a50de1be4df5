#include "document/json_document.hpp"

#include "document/document_constants.hpp"

#include <cmath>

namespace kavro_engine {

void replaceNonFiniteNumbers(nlohmann::json& value)
{
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) value = 0.0;
        return;
    }
    if (!value.is_structured()) return;
    for (nlohmann::json& element : value) replaceNonFiniteNumbers(element);
}

std::string writeJsonDocument(nlohmann::json document)
{
    replaceNonFiniteNumbers(document);
    std::string text = document.dump(kJsonIndent);
    text.push_back('\n');
    return text;
}

} // namespace kavro_engine
