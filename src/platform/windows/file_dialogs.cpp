// The system's file-open dialog (IFileOpenDialog) as the folder picker and the multi-select
// import dialog. COM is initialised for the call and released after it, so the caller's thread is
// left as it was.

#include "platform/native_file_dialogs.hpp"

#include "platform/windows/windows_api.hpp"
// The shell's COM interfaces need the types of windows.h.
#include <shobjidl.h>

namespace kavro_engine {

namespace {

constexpr std::wstring_view kProjectFolderDialogTitle = L"Choose KavroEngine project folder";
constexpr std::wstring_view kImportDialogTitle = L"Import assets into KavroEngine project";
constexpr COMDLG_FILTERSPEC kImportFilters[] = {
    {L"Supported assets", L"*.obj;*.gltf;*.glb;*.svg;*.png;*.jpg;*.jpeg;*.wav;*.mp3;*.kavrodepth.json;*.dpt"},
    {L"All files", L"*.*"},
};
constexpr std::string_view kImportDialogFailed = "Import dialog failed: HRESULT 0x";

// COM for the calling thread, apartment-threaded (the shell's dialogs need it), for one scope.
class ComScope {
public:
    ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope()
    {
        if (initialized_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialized_;
};

// Releases a COM interface on destruction.
template <typename Interface> class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer()
    {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface** put() { return &pointer_; }
    void** putVoid() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// The item's file-system path; nothing when it has none.
std::optional<std::filesystem::path> fileSystemPath(IShellItem* item)
{
    wchar_t* text = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &text)) || text == nullptr) return std::nullopt;
    std::filesystem::path path(text);
    CoTaskMemFree(text);
    return path;
}

std::string hresultText(HRESULT result)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto bits = static_cast<unsigned long>(result);
    std::string text(kImportDialogFailed);
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kHex[(bits >> shift) & 0xf];
    return text;
}

} // namespace

std::optional<std::filesystem::path> showNativeProjectFolderDialog()
{
    ComScope com;
    ComPointer<IFileDialog> dialog;
    if (FAILED(
            CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.putVoid())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) return std::nullopt;
    if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM))) return std::nullopt;
    if (FAILED(dialog->SetTitle(std::wstring(kProjectFolderDialogTitle).c_str()))) return std::nullopt;
    // Cancelling is a failure of Show like any other: nothing is chosen.
    if (FAILED(dialog->Show(nullptr))) return std::nullopt;
    ComPointer<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) return std::nullopt;
    return fileSystemPath(item.operator->());
}

std::vector<std::filesystem::path> showNativeImportAssetsDialog(const DialogLog& report)
{
    ComScope com;
    ComPointer<IFileOpenDialog> dialog;
    HRESULT result =
        CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.putVoid());
    if (FAILED(result)) {
        report(hresultText(result));
        return {};
    }
    FILEOPENDIALOGOPTIONS options = 0;
    result = dialog->GetOptions(&options);
    if (SUCCEEDED(result)) result = dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM);
    if (SUCCEEDED(result)) result = dialog->SetTitle(std::wstring(kImportDialogTitle).c_str());
    if (SUCCEEDED(result)) result = dialog->SetFileTypes(static_cast<UINT>(std::size(kImportFilters)), kImportFilters);
    if (SUCCEEDED(result)) result = dialog->SetFileTypeIndex(1);
    if (SUCCEEDED(result)) result = dialog->Show(nullptr);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
    ComPointer<IShellItemArray> items;
    if (SUCCEEDED(result)) result = dialog->GetResults(items.put());
    DWORD count = 0;
    if (SUCCEEDED(result)) result = items->GetCount(&count);
    if (FAILED(result)) {
        report(hresultText(result));
        return {};
    }
    std::vector<std::filesystem::path> paths;
    for (DWORD index = 0; index < count; ++index) {
        ComPointer<IShellItem> item;
        if (FAILED(items->GetItemAt(index, item.put()))) continue;
        // An item without a file-system path is passed over.
        if (std::optional<std::filesystem::path> path = fileSystemPath(item.operator->())) paths.push_back(*path);
    }
    return paths;
}

} // namespace kavro_engine
