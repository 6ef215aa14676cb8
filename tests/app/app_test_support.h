#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "tile/settings_record.h"
#include "window_test_support.h"

namespace tilomat::testing {

// The tool started as the program starts it, with its settings file in a folder of the test's.
class AppTest : public GuiTest {
  protected:
    void TearDown() override;

    // Closes the dialog as its user would, inside a loop that takes the quit its end posts, so
    // that no quit is left over for a later loop, then lets the application go.
    void close_app();

    // Writes the record as the settings file first, when there is one; a source name given
    // stands for the program's argument.
    void start_app(const std::optional<SettingsRecord>& settings,
                   const std::optional<std::string>& source_name = std::nullopt);
    // A record whose source is a 64 x 48 BMP in the test's folder, at its own size.
    SettingsRecord with_source();
    void write_settings(const SettingsRecord& record);
    std::string settings_bytes() const;
    // The record in the settings file, nothing when it holds none.
    std::optional<SettingsRecord> stored_settings() const;

    Window& dialog() { return app->main_dialog; }
    std::string item(int32_t id);
    void type_into(int32_t id, const QString& text);
    // Replaces an edit's text as typing would: the edit reports one change.
    void set_edit(int32_t id, const QString& text);
    void click(int32_t id);
    bool enabled(int32_t id);
    // Runs work once a modal run over the dialog has begun (the dialog is disabled); after five
    // seconds it runs anyway, so that a failed check never leaves a run nobody ends.
    void when_modal(std::function<void()> work);

    TempDir dir;
    std::string source_path;
    std::unique_ptr<Application> app;
};

}  // namespace tilomat::testing
