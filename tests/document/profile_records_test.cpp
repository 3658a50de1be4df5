// Draw profiles: record defaults against reader defaults, shapes and the written float forms.

#include "document/json_document.hpp"
#include "document/profile_records.hpp"
#include "support/record_json.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::readFailure;
using test::readRecord;
using test::writeRecord;

// The two lists keep the defaults apart: a reader that finds no "assetKinds" gives "obj", while a
// record made in code starts with "all".
const std::vector<std::string> kObjOnly{"obj"};
const std::vector<std::string> kAll{"all"};

TEST(ProgressiveDrawProfile, RecordDefaultIsTheBuiltInProfile)
{
    // No JSON is involved here: these values come from the record's own member defaults. The exact
    // float comparisons hold because both sides are the same float literals.
    const ProgressiveDrawProfile profile;
    EXPECT_EQ(profile.id, "default-progressive-draw");
    EXPECT_EQ(profile.name, "Default");
    EXPECT_EQ(profile.assetKinds, kAll);
    EXPECT_EQ(profile.fillMode, "stroke");
    EXPECT_FALSE(profile.enableOutlineMaterials);
    EXPECT_EQ(profile.fillDuration, 0.5f);
    EXPECT_EQ(profile.textFillColor, (Color4{0.42f, 0.38f, 0.32f, 1.0f}));
}

TEST(ProgressiveDrawProfile, EmptyElementTakesTheReaderDefaults)
{
    // The id, name and asset kinds differ from those of a default-made record, so the reader
    // cannot simply keep the record's own values for missing keys. An element without an id must
    // not pass for the built-in profile.
    const ProgressiveDrawProfile profile = readRecord<ProgressiveDrawProfile>("{}");
    EXPECT_EQ(profile.id, "");
    EXPECT_EQ(profile.name, "Profile");
    EXPECT_EQ(profile.assetKinds, kObjOnly);
    EXPECT_EQ(profile.fillMode, "stroke");
    EXPECT_EQ(profile.fillDelay, 0.0f);
    EXPECT_EQ(profile.fillDuration, 0.5f);
    EXPECT_EQ(profile.modelFillOpacity, 1.0f);
    EXPECT_EQ(profile.textFillColor, (Color4{0.42f, 0.38f, 0.32f, 1.0f}));
    EXPECT_EQ(profile.start, 0.0f);
    EXPECT_EQ(profile.duration, 1.0f);
    EXPECT_EQ(profile.speed, 1.0f);
}

TEST(PencilStyleProfile, RecordAndReaderDefaults)
{
    const PencilStyleProfile built;
    EXPECT_EQ(built.id, "default-pencil-style");
    EXPECT_EQ(built.name, "Default");
    EXPECT_EQ(built.assetKinds, kAll);

    // The same split holds for this profile type: id, name and asset kinds take reader defaults
    // when their keys are missing.
    const PencilStyleProfile read = readRecord<PencilStyleProfile>("{}");
    EXPECT_EQ(read.id, "");
    EXPECT_EQ(read.name, "Profile");
    EXPECT_EQ(read.assetKinds, kObjOnly);
    EXPECT_EQ(read.strokeWidth, 0.004f);
    EXPECT_EQ(read.jitter, 0.002f);
    EXPECT_EQ(read.opacity, 1.0f);
}

TEST(DrawProfiles, DefaultsAreWrittenAsWidenedFloats)
{
    // Floats are widened to double before they are written, so 0.42f appears as
    // 0.41999998688697815, while 1.0f is exact and stays 1.0. The search is on raw text, so it
    // also fixes the line breaks and the two-space indent.
    const std::string progressive = writeJsonDocument(writeRecord(ProgressiveDrawProfile{}));
    EXPECT_NE(progressive.find("\"textFillColor\": [\n    0.41999998688697815,\n    0.3799999952316284,\n"
                               "    0.3199999928474426,\n    1.0\n  ]"),
              std::string::npos)
        << progressive;
    const std::string pencil = writeJsonDocument(writeRecord(PencilStyleProfile{}));
    // The search stops at the digits, without a comma or line end, so the key's place in the
    // object does not matter.
    EXPECT_NE(pencil.find("\"strokeWidth\": 0.004000000189989805"), std::string::npos) << pencil;
    EXPECT_NE(pencil.find("\"jitter\": 0.0020000000949949026"), std::string::npos) << pencil;
}

TEST(DrawProfiles, WrongShapesFailWithTheirMessages)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The whole message is compared, including the library's prefix and error number, so a change
    // in the library's wording would show up here. The colour length error comes without that
    // prefix.
    const Case cases[] = {
        {R"({"assetKinds": "all"})", "[json.exception.type_error.302] type must be array, but is string"},
        {R"({"assetKinds": ["obj", 3]})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"id": null})", "[json.exception.type_error.302] type must be string, but is null"},
        {R"({"fillDelay": "0.5"})", "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"enableOutlineMaterials": 1})", "[json.exception.type_error.302] type must be boolean, but is number"},
        {R"({"textFillColor": [0.1, 0.2, 0.3]})", "Color4 must be an array of 4 numbers"},
        {"[]", "[json.exception.type_error.306] cannot use value() with array"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFailure<ProgressiveDrawProfile>(c.text), c.message) << c.text;
    // The pencil profile has a reader of its own, so a wrong list and a null number are tried on
    // it as well.
    EXPECT_EQ(readFailure<PencilStyleProfile>(R"({"assetKinds": "all"})"),
              "[json.exception.type_error.302] type must be array, but is string");
    EXPECT_EQ(readFailure<PencilStyleProfile>(R"({"opacity": null})"),
              "[json.exception.type_error.302] type must be number, but is null");
}

TEST(DrawProfiles, ValuesAreReadAsStoredWithoutRepair)
{
    // Clamping profile values is the upkeep's job, not the reader's.
    const ProgressiveDrawProfile profile = readRecord<ProgressiveDrawProfile>(
        R"({"fillMode": "sideways", "fillDelay": -1, "fillDuration": 0, "modelFillOpacity": 3,
            "textFillColor": [2, -1, 0.5, 0.25]})");
    // An unknown fill mode is kept as plain text: the reader does not check it against a list of
    // known modes.
    EXPECT_EQ(profile.fillMode, "sideways");
    EXPECT_EQ(profile.fillDelay, -1.0f);
    EXPECT_EQ(profile.fillDuration, 0.0f);
    // An opacity of 3 and a colour channel of -1 come through unchanged, so code that uses a
    // freshly read profile cannot assume values from 0 to 1.
    EXPECT_EQ(profile.modelFillOpacity, 3.0f);
    EXPECT_EQ(profile.textFillColor, (Color4{2.0f, -1.0f, 0.5f, 0.25f}));
}

TEST(DrawProfiles, WriteEveryKeyAndReadBackTheSameRecord)
{
    // The values differ from the reader's defaults, so a key that was left out on writing would
    // come back as its default and fail the comparison. An unwritten speed, for example, would
    // return as 1 instead of 1.5.
    ProgressiveDrawProfile progressive;
    progressive.id = "progressive-profile-1";
    progressive.name = "Text";
    progressive.assetKinds = {"procedural:text", "svg"};
    progressive.fillMode = "after_edges";
    progressive.enableOutlineMaterials = true;
    progressive.fillDelay = 0.25f;
    progressive.fillDuration = 0.75f;
    progressive.modelFillOpacity = 0.5f;
    progressive.textFillColor = {0.1f, 0.2f, 0.3f, 1.0f};
    progressive.start = 0.5f;
    progressive.duration = 2.0f;
    progressive.speed = 1.5f;
    const json writtenProgressive = writeRecord(progressive);
    // One key for each of the twelve fields. A new stored field needs this count raised and a
    // non-default value above.
    EXPECT_EQ(writtenProgressive.size(), 12u);
    // The record goes through real text here. A float such as 0.1f is printed as its widened
    // double with enough digits to narrow back to the same float.
    EXPECT_EQ(readRecord<ProgressiveDrawProfile>(writtenProgressive.dump()), progressive);

    PencilStyleProfile pencil;
    pencil.id = "pencil-profile-1";
    // An empty list is a value of its own. It must be written as [], since a missing key would
    // read back as "obj".
    pencil.assetKinds = {};
    pencil.strokeWidth = 0.01f;
    pencil.jitter = 0.0f;
    pencil.opacity = 0.5f;
    const json writtenPencil = writeRecord(pencil);
    // The name is not set above, so it stays "Default". The reader would give "Profile" for a
    // missing name, so the round trip also shows that the name is written.
    EXPECT_EQ(writtenPencil.size(), 6u);
    EXPECT_EQ(writtenPencil["assetKinds"], json::array());
    EXPECT_EQ(readRecord<PencilStyleProfile>(writtenPencil.dump()), pencil);
}

} // namespace
} // namespace kavro_engine
