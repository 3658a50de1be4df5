// The text recorder, on a link-time wrap of ImDrawList::AddText.

#include "support/gui/text_recorder.hpp"

#include <cfloat>
#include <string>

namespace kavro_engine::test {

namespace {

// The wrapped functions at the end of the file reach the live recorder through these pointers;
// while they are null, text is drawn but not recorded.
TextRecorder* gRecorder = nullptr;
ImGuiContext* gContext = nullptr;

// Stores the text with its rectangle, its clip rectangle and the window being built. Missing
// arguments are filled in as AddText does: a null end means up to the terminator, a null font or a
// size of 0 means the draw list's own. Empty text is skipped.
void recordText(const ImDrawList* drawList, const ImFont* font, float fontSize, const ImVec2& pos, const char* begin,
                const char* end, float wrapWidth, const ImVec4* fineClip)
{
    if (!gRecorder || ImGui::GetCurrentContext() != gContext || !begin) return;
    if (!end) end = begin + std::char_traits<char>::length(begin);
    if (begin == end) return;
    if (!font) font = drawList->_Data->Font;
    if (fontSize <= 0.0f) fontSize = drawList->_Data->FontSize;
    if (!font) return;
    // The width limit is FLT_MAX, so the whole text is measured and only wrapWidth breaks lines; 0
    // means no wrapping.
    const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, wrapWidth, begin, end);
    // Starts from the draw list's clip rectangle and narrows it by fineClip, so a test can compare
    // the text's rectangle with the part that can show.
    ImRect clip(drawList->_CmdHeader.ClipRect);
    if (fineClip) clip.ClipWithFull(ImRect(*fineClip));
    gRecorder->texts.push_back(RecordedText{
        std::string(begin, end), ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y)), clip, gContext->CurrentWindow});
}

} // namespace

TextRecorder::TextRecorder() : context_(ImGui::GetCurrentContext())
{
    gRecorder = this;
    gContext = context_;
}

TextRecorder::~TextRecorder()
{
    gRecorder = nullptr;
    gContext = nullptr;
}

} // namespace kavro_engine::test

// The wrapped entry points: the linker sends every call of the two ImDrawList::AddText overloads
// from other objects here; __real_ names the original.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList*, const ImFont*, float,
                                                                         const ImVec2&, ImU32, const char*, const char*,
                                                                         float, const ImVec4*);
void __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList*, const ImVec2&, ImU32, const char*, const char*);

// The symbol spells out the overload's parameter types, so it must change along with the signature
// of AddText.
void __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList* self, const ImFont* font,
                                                                         float fontSize, const ImVec2& pos, ImU32 col,
                                                                         const char* begin, const char* end,
                                                                         float wrapWidth, const ImVec4* fineClip)
{
    kavro_engine::test::recordText(self, font, fontSize, pos, begin, end, wrapWidth, fineClip);
    __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(self, font, fontSize, pos, col, begin, end,
                                                                        wrapWidth, fineClip);
}

void __wrap__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList* self, const ImVec2& pos, ImU32 col, const char* begin,
                                                     const char* end)
{
    // Null font and size 0 select recordText's defaults. The original forwards to the long
    // overload within its own object, where the wrap does not apply, so the text is recorded once.
    kavro_engine::test::recordText(self, nullptr, 0.0f, pos, begin, end, 0.0f, nullptr);
    __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(self, pos, col, begin, end);
}
}
// NOLINTEND(bugprone-reserved-identifier)
