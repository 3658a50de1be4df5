// Pastes into the editor's fixed-size text fields through the program's clipboard getter: a field
// takes what fits, cut at a whole character, and is never emptied by a paste too long for it.

#include "window/text_field_paste.hpp"

#include "document/text_utils.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/procedural/generator_parameter_editor.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>

namespace kavro_engine {
namespace {

using test::GuiHarness;

// One field on the headless GUI, with the clipboard getter the program installs reading `clipboard`.
struct PasteTarget {
    // The base class is built first, so this GUI already exists when a derived constructor draws
    // its first frames.
    GuiHarness gui;
    std::string clipboard;
    std::function<void()> draw;

    // The getter has to be a plain function pointer, so the lambda captures nothing and reaches
    // the string through ClipboardUserData. That pointer, like the `this` captured by the derived
    // classes' draw functions, ties the target to its address: the test keeps targets behind
    // unique_ptr and does not move them.
    PasteTarget()
    {
        gui.io().ClipboardUserData = &clipboard;
        gui.io().GetClipboardTextFn = [](void* data) {
            return fitClipboardToActiveTextField(static_cast<const std::string*>(data)->c_str());
        };
    }
    virtual ~PasteTarget() = default;
    virtual ImGuiID fieldId() = 0;
    virtual std::string text() = 0; // the text of the item the field edits

    // Gives the field keyboard focus without a mouse click. ActivateItemByID is a request that
    // ImGui honours on a later frame, so two more frames are drawn before ActiveId is checked. The
    // ID is worked out first and stays the same for the check at the end.
    void activate()
    {
        const ImGuiID field = fieldId();
        gui.frame([&] {
            ImGui::ActivateItemByID(field);
            draw();
        });
        gui.frames(2, draw);
        ASSERT_EQ(GImGui->ActiveId, field);
    }
    // The clipboard is filled before Ctrl+V because the getter reads it while the field handles
    // the key. The frames that follow let the field take the paste and hand its text to the edited
    // item, which is where text() looks.
    void paste(const std::string& text)
    {
        clipboard = text;
        gui.keyPress(ImGuiKey_V, ImGuiMod_Ctrl);
        gui.frames(3, draw);
    }
};

// The Scene Browser's Name field of the selected scene.
struct SceneNameTarget : PasteTarget {
    test::RuntimeFixture f;

    // The name goes into the project before the scene is selected and drawn, so the field starts
    // from it rather than from an edit.
    explicit SceneNameTarget(const std::string& name)
    {
        Project project;
        project.scenes = {test::makeScene("a", 2.0f)};
        project.scenes[0].name = name;
        f.project() = project;
        f->selectScene(0);
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(420.0f, 700.0f));
            f->drawSceneBrowser();
        };
        // fieldId looks the window up by name, so the browser must have been drawn before activate
        // is called; until then the lookup gives 0.
        gui.frames(3, draw);
    }
    // Rebuilt on each call because the ID depends on the buffer's owner and its restoreCount, both
    // of which live in the document and can change between frames.
    ImGuiID fieldId() override
    {
        const ImGuiWindow* window = ImGui::FindWindowByName("Scene Browser");
        const NameField<kNameBufferSize>& field = f->document.sceneNameBuffer;
        return window ? test::nameFieldId(window->ID, field.ownerId, "Name", field.restoreCount) : 0;
    }
    std::string text() override { return f.project().scenes[0].name; }
};

// The text generator's Text field (multi-line, tabs allowed).
struct TextParameterTarget : PasteTarget {
    nlohmann::json parameters = nlohmann::json::object();
    ParameterTextField field;

    // The JSON object is both input and output: the starting text is put in before the first
    // frame, and text() reads the edited value back from the same key.
    explicit TextParameterTarget(const std::string& text)
    {
        parameters["text"] = text;
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(780.0f, 700.0f));
            ImGui::Begin("Parameters");
            drawGeneratorParameters("text", parameters, "values", false, {}, field, "asset-a");
            ImGui::End();
        };
        gui.frames(2, draw);
    }
    ImGuiID fieldId() override
    {
        const ImGuiWindow* window = ImGui::FindWindowByName("Parameters");
        // The ID is hashed in the nesting order used when drawing: the window, then "values", then
        // the owner "asset-a" and the "##text" label. The first two strings must match the
        // arguments given to drawGeneratorParameters above, or the ID belongs to no drawn item.
        return window ? test::nameFieldId(ImHashStr("values", 0, window->ID), "asset-a", "##text", field.restoreCount)
                      : 0;
    }
    std::string text() override { return parameters["text"].get<std::string>(); }
};

// Runs the six cases on both fields, with a new target for each pair so that no text, selection or
// focus carries over.
TEST(TextFieldPaste, AFieldTakesWhatFitsOfAPasteAndIsNeverEmptiedByIt)
{
    using Text = std::function<std::string(std::size_t room)>;
    const auto repeat = [](char c, std::size_t count) { return std::string(count, c); };
    // Texts are functions of the room because the two fields differ in size, while the cases are
    // described relative to the end of the buffer.
    struct Case {
        const char* name;
        Text initial;
        bool selectAll; // else the last character is selected
        Text pasted;
        Text expected;
    };
    // In "Caf\xC3" the last byte opens a two-byte character, so 3 of the 4 bytes are kept. The
    // three-byte character placed after room - 1 letters has one byte left to go in, so it is
    // dropped whole. In the last case the field is full and one selected letter frees one byte,
    // but the pasted character needs two, so the selected letter must survive.
    const Case cases[] = {
        {"a paste that fits", [](std::size_t) { return "Old name"; }, true,
         [&](std::size_t room) { return repeat('p', room); }, [&](std::size_t room) { return repeat('p', room); }},
        {"a paste one byte too long", [](std::size_t) { return "Old name"; }, true,
         [&](std::size_t room) { return repeat('p', room + 1); }, [&](std::size_t room) { return repeat('p', room); }},
        {"a paste of 1 MB", [](std::size_t) { return "Old name"; }, true,
         [&](std::size_t) { return repeat('p', 1u << 20); }, [&](std::size_t room) { return repeat('p', room); }},
        {"a paste ending inside a character", [](std::size_t) { return "Old name"; }, true,
         [](std::size_t) { return "Caf\xC3"; }, [](std::size_t) { return "Caf"; }},
        {"a character across the end of the room", [](std::size_t) { return "Old name"; }, true,
         [&](std::size_t room) { return repeat('p', room - 1) + "\xE2\x82\xAC"; },
         [&](std::size_t room) { return repeat('p', room - 1); }},
        {"nothing fits in place of the selection", [&](std::size_t room) { return repeat('i', room); }, false,
         [](std::size_t) { return "\xC3\xA9"; }, [&](std::size_t room) { return repeat('i', room); }},
    };
    using Make = std::function<std::unique_ptr<PasteTarget>(const std::string&)>;
    struct Target {
        const char* name;
        std::size_t room; // the field's buffer less its NUL
        Make make;
    };
    const Target targets[] = {
        {"scene name", kNameBufferSize - 1,
         [](const std::string& text) { return std::make_unique<SceneNameTarget>(text); }},
        {"text parameter", kParameterTextBufferBytes - 1,
         [](const std::string& text) { return std::make_unique<TextParameterTarget>(text); }},
    };
    for (const Target& field : targets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(field.name) + ": " + c.name);
            const std::size_t room = field.room;
            std::unique_ptr<PasteTarget> target = field.make(c.initial(room));
            target->activate();
            if (c.selectAll) {
                target->gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
            } else {
                // End needs its own frame before Shift+Left, so that the selection starts behind
                // the last character and covers exactly that one.
                target->gui.keyPress(ImGuiKey_End);
                target->gui.frames(1, target->draw);
                target->gui.keyPress(ImGuiKey_LeftArrow, ImGuiMod_Shift);
            }
            // The selection must be in place before the paste, since it decides how many bytes are
            // free.
            target->gui.frames(2, target->draw);
            target->paste(c.pasted(room));
            const std::string text = target->text();
            // The sizes are compared separately so that a wrong cut shows as two short numbers
            // beside the long strings.
            EXPECT_EQ(text.size(), c.expected(room).size());
            EXPECT_EQ(text, c.expected(room));
            EXPECT_TRUE(isValidUtf8(text));
        }
    }
}

} // namespace
} // namespace kavro_engine
