// The default-app layer on Windows, under Wine: the user's choice as the
// registry holds it, read by is_default_pdf_app, and the ways the
// default-apps screen is opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notices/default_app.h"
#include "notices/default_app_win32.h"

namespace {

using namespace lumbrel;

// Written out here rather than taken from USERCHOICE_KEY, so that a slip in
// the program's constant shows.
constexpr const wchar_t* USER_CHOICE =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice";
constexpr const wchar_t* FILE_EXTS_PDF =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf";

// One state of HKCU\...\.pdf\UserChoice.
struct RegistryState {
    const char* name;
    bool key = true;    // the UserChoice key exists
    bool value = true;  // it holds a value named ProgId
    DWORD type = REG_SZ;
    std::vector<BYTE> data;  // the value's bytes exactly as stored
    bool is_default = false;
};

std::vector<BYTE> bytes_of(const std::wstring& text, bool terminated = true) {
    const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
    const std::size_t units = text.size() + (terminated ? 1 : 0);
    return std::vector<BYTE>(first, first + units * sizeof(wchar_t));
}

std::wstring repeated(const std::wstring& piece, std::size_t times) {
    std::wstring out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

void clear_user_choice() {
    HKEY exts = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FILE_EXTS_PDF, 0, KEY_ALL_ACCESS, &exts) ==
        ERROR_SUCCESS) {
        RegDeleteTreeW(exts, L"UserChoice");
        RegCloseKey(exts);
    }
}

void write_state(const RegistryState& state) {
    clear_user_choice();
    if (!state.key) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, USER_CHOICE, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (state.value) {
        EXPECT_EQ(RegSetValueExW(key, L"ProgId", 0, state.type, state.data.data(),
                                 static_cast<DWORD>(state.data.size())),
                  ERROR_SUCCESS);
    } else {
        // Another value, so that the key is not empty.
        const auto hash = bytes_of(L"aGFzaA==");
        RegSetValueExW(key, L"Hash", 0, REG_SZ, hash.data(), static_cast<DWORD>(hash.size()));
    }
    RegCloseKey(key);
}

void PrintTo(const RegistryState& state, std::ostream* out) {
    *out << state.name;
}

class DefaultAppRegistry : public ::testing::TestWithParam<RegistryState> {
  protected:
    void TearDown() override { clear_user_choice(); }
};

TEST_P(DefaultAppRegistry, AnswersFromTheUsersChoice) {
    const RegistryState& state = GetParam();
    write_state(state);
    EXPECT_EQ(is_default_pdf_app(), state.is_default);
    // The program's own layer answers at once, from the same value.
    const std::unique_ptr<DefaultApp> system = make_system_default_app();
    std::optional<bool> answer;
    system->query_default([&](bool is_default) { answer = is_default; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, state.is_default);
    EXPECT_FALSE(system->can_make_default());
}

const std::wstring OURS = L"Corvantle.Lumbrel.pdf";

std::vector<RegistryState> registry_states() {
    std::vector<RegistryState> states;
    auto add = [&](RegistryState state) { states.push_back(std::move(state)); };
    add({"ours", true, true, REG_SZ, bytes_of(OURS), true});
    add({"ours_as_expandable_text", true, true, REG_EXPAND_SZ, bytes_of(OURS), true});
    add({"ours_stored_without_terminator", true, true, REG_SZ, bytes_of(OURS, false), true});
    add({"ours_then_a_terminator_and_more", true, true, REG_SZ,
         bytes_of(OURS + std::wstring(1, L'\0') + L"left over"), true});
    add({"another_programs", true, true, REG_SZ, bytes_of(L"AcroExch.Document.DC"), false});
    add({"ours_lengthened", true, true, REG_SZ, bytes_of(OURS + L".old"), false});
    add({"ours_shortened", true, true, REG_SZ, bytes_of(L"Corvantle.Lumbrel"), false});
    add({"no_key", false, false, REG_SZ, {}, false});
    add({"key_without_value", true, false, REG_SZ, {}, false});
    add({"empty_text", true, true, REG_SZ, bytes_of(L""), false});
    add({"no_bytes_at_all", true, true, REG_SZ, {}, false});
    add({"a_number", true, true, REG_DWORD, {1, 0, 0, 0}, false});
    add({"ours_as_binary", true, true, REG_BINARY, bytes_of(OURS), false});
    add({"ours_as_a_list", true, true, REG_MULTI_SZ, bytes_of(OURS + std::wstring(1, L'\0')),
         false});
    add({"very_long_starting_with_ours", true, true, REG_SZ,
         bytes_of(OURS + repeated(L"x", 100000)), false});
    add({"very_long_repeating_ours", true, true, REG_SZ, bytes_of(repeated(OURS, 5000)), false});
    return states;
}

INSTANTIATE_TEST_SUITE_P(States, DefaultAppRegistry, ::testing::ValuesIn(registry_states()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Opening the default-apps screen ---------------------------------------

// No program on any system answers this address.
constexpr const wchar_t* UNANSWERED_ADDRESS = L"corvantle-lumbrel-test-nothing:defaultapps";

std::wstring beside_this_program(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// The text record_arguments.exe wrote, once it is there; empty when it
// never came.
std::wstring wait_for_record(const std::wstring& path) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            std::wstring text(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
            DWORD read = 0;
            ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read,
                     nullptr);
            CloseHandle(file);
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

TEST(DefaultAppsScreen, WhenTheShellCannotOpenTheAddressExplorerGetsIt) {
    const std::wstring recorder = beside_this_program(L"record_arguments.exe");
    const std::wstring record = recorder + L".txt";
    DeleteFileW(record.c_str());

    ASSERT_TRUE(win32::open_settings_screen(UNANSWERED_ADDRESS, recorder));
    // Not waited for by the program; here the test waits for its record.
    EXPECT_EQ(wait_for_record(record), std::wstring(UNANSWERED_ADDRESS) + L"\n");
    DeleteFileW(record.c_str());
}

TEST(DefaultAppsScreen, WhenNeitherWayWorksItAnswersFalse) {
    const std::wstring missing = beside_this_program(L"no-such-explorer.exe");
    EXPECT_FALSE(win32::open_settings_screen(UNANSWERED_ADDRESS, missing));
    // Without the Windows folder there is no explorer to fall back on.
    EXPECT_FALSE(win32::open_settings_screen(UNANSWERED_ADDRESS, L""));
}

TEST(DefaultAppsScreen, ExplorerIsTheOneInTheWindowsFolder) {
    wchar_t windows_dir[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::wstring explorer = win32::windows_explorer_path();
    EXPECT_EQ(explorer, std::wstring(windows_dir, length) + L"\\explorer.exe");
    EXPECT_NE(GetFileAttributesW(explorer.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The real thing: Wine has no ms-settings: handler, so its explorer.exe is
// started with the address (and, having no such screen, ends at once).
TEST(DefaultAppsScreen, TheProgramsOwnCallStartsSomething) {
    EXPECT_TRUE(open_default_apps_settings());
    EXPECT_TRUE(make_system_default_app()->open_default_apps_settings());
}

}  // namespace
