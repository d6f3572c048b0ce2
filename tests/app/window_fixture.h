#pragma once
// A main window on a fresh data folder holding the shipped posts, with the
// English texts and dialogs that tests answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/command_panel/command_panel.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "test_support.h"

namespace vornik::test {

struct WindowFixture : ::testing::Test {
    TempDir dir;
    TAppConfig config{dir.path()};
    TLanguage language;
    FakeDialogs dialogs;
    std::unique_ptr<TfrmMain> w;

    static std::filesystem::path Resources() { return VORNIK_SOURCE_DIR "/resources"; }
    WindowFixture() {
        std::filesystem::create_directories(dir.path() / "pst");
        std::filesystem::copy(
            Resources() / "pst", dir.path() / "pst",
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        language.Open(Resources(), "languages/english");
        w = std::make_unique<TfrmMain>(config, language, nullptr, &dialogs, false);
        w->ToolWin().ProgramFolder = Resources();
        dialogs.Shown.clear();
    }
};

}  // namespace vornik::test
