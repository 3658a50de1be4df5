/*
 * Formats a JSON tree as text through one JsonWriter, and separately replaces non-finite floats in
 * place.
 */
#include "document/json_document.hpp"

#include "document/json_writer.hpp"

#include <cmath>

namespace kavro_engine {

void replaceNonFiniteNumbers(nlohmann::json& value)
{
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) value = finiteJsonNumber(value.get<double>());
        return;
    }
    // The library iterates a string, boolean or integer as its own single element, so without this
    // return the recursion would never end.
    if (!value.is_structured()) return;
    for (nlohmann::json& element : value)
        replaceNonFiniteNumbers(element);
}

std::string writeJsonDocument(const nlohmann::json& document)
{
    JsonWriter writer;
    writer.value(document);
    writer.finish();
    return writer.takeText();
}

} // namespace kavro_engine
