// Pencil calibration: the two shapes of a calibration point, what each reads and writes back as, negative triangles,
// wrong shapes and a full round trip.

#include "document/pencil_calibration_records.hpp"

#include "support/record_round_trip.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::messageEndsWith;
using test::readFailure;
using test::readRecord;
using test::throughDocument;

// Each case is read once, its validity flags and triangle are checked, and the point is then
// written out and compared with the expected JSON.
TEST(PencilCalibrationPoint, ReadsEitherShapeAndWritesTheShapeThatHoldsIt)
{
    struct Case {
        const char* text;
        bool positionValid;
        bool surfaceValid;
        // This is the triangle held in memory, which may differ from what is written: {"triangle":
        // 12} reads as 12, yet its written form has no triangle key.
        uint32_t triangle;
        const char* written;
    };
    const Case cases[] = {
        {R"({"position": [0, 0, 1]})", true, false, 0, R"({"position": [0.0, 0.0, 1.0], "valid": true})"},
        {R"({"position": [0, 0, 1], "valid": false})", false, false, 0,
         R"({"position": [0.0, 0.0, 1.0], "valid": false})"},
        {R"({"triangle": 12, "barycentric": [0.25, 0.25, 0.5], "valid": true})", false, true, 12,
         R"({"triangle": 12, "barycentric": [0.25, 0.25, 0.5], "valid": true})"},
        // A surface point that is not valid comes back as an unset position: the triangle is lost.
        {R"({"triangle": 12})", false, false, 12, R"({"position": [0.0, 0.0, 0.0], "valid": false})"},
        // Position wins over the surface keys.
        {R"({"position": [1, 2, 3], "triangle": 5, "valid": true})", true, false, 0,
         R"({"position": [1.0, 2.0, 3.0], "valid": true})"},
        // A negative triangle names no triangle: an invalid point rather than a wrapped index.
        {R"({"triangle": -3, "barycentric": [0, 1, 0], "valid": true})", false, false, 0,
         R"({"position": [0.0, 0.0, 0.0], "valid": false})"},
        {R"({"triangle": -0.5, "valid": true})", false, false, 0, R"({"position": [0.0, 0.0, 0.0], "valid": false})"},
        {R"({})", false, false, 0, R"({"position": [0.0, 0.0, 0.0], "valid": false})"},
    };
    for (const Case& c : cases) {
        const PencilCalibrationPoint point = readRecord<PencilCalibrationPoint>(c.text);
        // The default for a missing "valid" depends on the shape: the first case has only a
        // position and reads as valid, while {"triangle": 12} reads as not valid.
        EXPECT_EQ(point.positionValid, c.positionValid) << c.text;
        EXPECT_EQ(point.surface.valid, c.surfaceValid) << c.text;
        EXPECT_EQ(point.surface.triangle, c.triangle) << c.text;
        // Both sides are compared as parsed values, so key order and spacing do not matter. The
        // fractions in the table, 0.25 and 0.5, are exact in a float, so widening them on writing
        // cannot break the equality.
        EXPECT_EQ(json(point), json::parse(c.written)) << c.text;
    }
    // JSON equality converts between number kinds, so 12 and 12.0 would compare equal above. The
    // stored kind has to be asked for on its own.
    EXPECT_TRUE(json(readRecord<PencilCalibrationPoint>(R"({"triangle": 12, "valid": true})"))["triangle"]
                    .is_number_unsigned());
}

TEST(PencilCalibration, AbsentPointsKeepDefaultsAndContentDecidesStorage)
{
    // Neither point has a "valid" key, so both count as valid positions. "up" and "enabled" are
    // left out on purpose.
    const PencilCalibration calibration =
        readRecord<PencilCalibration>(R"({"tip": {"position": [0, 0, 1]}, "back": {"position": [0, 0, -1]}})");
    EXPECT_EQ(calibration.up, PencilCalibrationPoint());
    EXPECT_FALSE(calibration.enabled);
    // Two valid points out of three are not complete, but they are content worth storing even
    // while the calibration is disabled.
    EXPECT_FALSE(pencilCalibrationIsComplete(calibration));
    EXPECT_TRUE(pencilCalibrationHasContent(calibration));

    PencilCalibration empty;
    EXPECT_FALSE(pencilCalibrationHasContent(empty));
    // The enabled flag alone counts as content, with no point set at all.
    empty.enabled = true;
    EXPECT_TRUE(pencilCalibrationHasContent(empty));

    PencilCalibration complete = calibration;
    // A valid surface is enough for the third point, so position and surface points can be mixed.
    // "enabled" is still false here, so completeness does not depend on it.
    complete.up.surface.valid = true;
    EXPECT_TRUE(pencilCalibrationIsComplete(complete));
}

TEST(PencilCalibration, WrongShapesFailWithTheirMessages)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A null "valid" is an error and not the same as a missing key. The last case has no triangle,
    // yet its barycentric value is still checked for length.
    const Case cases[] = {
        {R"("on")", "cannot use value() with string"},
        {R"({"enabled": "true"})", "type must be boolean, but is string"},
        {R"({"tip": 4})", "cannot use value() with number"},
        {R"({"tip": {"position": [1, 2]}})", "Vec3 must be an array of 3 numbers"},
        {R"({"tip": {"position": [1, 2, 3], "valid": null}})", "type must be boolean, but is null"},
        {R"({"back": {"triangle": "3"}})", "type must be number, but is string"},
        {R"({"up": {"barycentric": [1, 0, 0, 0]}})", "Vec3 must be an array of 3 numbers"},
    };
    for (const Case& c : cases) {
        const std::string message = readFailure<PencilCalibration>(c.text);
        // Only the end of the message is compared, because the JSON library puts its own exception
        // prefix before the text.
        EXPECT_TRUE(messageEndsWith(message, c.expected)) << c.text << " gave \"" << message << "\"";
    }
}

TEST(PencilCalibration, EveryFormSurvivesTheDocumentAsRead)
{
    PencilCalibration calibration;
    calibration.enabled = true;
    calibration.tip.position = {0.5f, -0.25f, 1.5f};
    calibration.tip.positionValid = true;
    // 4000000000 is above the signed 32-bit maximum of 2147483647 but fits in uint32_t, so passing
    // the index through a signed int would change it.
    calibration.back.surface = {4000000000u, {0.2f, 0.3f, 0.5f}, true};
    calibration.back.position = {9.0f, 9.0f, 9.0f}; // a surface point's position is not stored
    calibration.up.surface = {7u, {0.1f, 0.1f, 0.8f}, true};

    // The expected value starts as a full copy, and only the positions of the two surface points
    // are reset, so every other field must come back exactly.
    PencilCalibration expected = calibration;
    expected.back.position = Vec3();
    expected.up.position = Vec3();
    EXPECT_EQ(throughDocument(calibration), expected);
}

} // namespace
} // namespace kavro_engine
