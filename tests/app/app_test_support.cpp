#include "app_test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <memory>

#include "app/main_dialog_template.h"
#include "app/startup.h"
#include "support/bmp_bytes.h"
#include "window/message_loop.h"

namespace tilomat::testing {

void AppTest::TearDown() {
    close_app();
    GuiTest::TearDown();
}

// The dialog's end ends the loop: a loop takes that quit here, as the program's does.
void AppTest::close_app() {
    if (app != nullptr && app->main_dialog.widget() != nullptr) {
        // Bound to the dialog's widget: a loop that a quit left over from the test ends at once
        // leaves the call undone, and it must not outlive the dialog into the next test.
        QTimer::singleShot(0, app->main_dialog.widget(), [this] { app->main_dialog.destroy(); });
        run_message_loop();
    }
    app.reset();
}

void AppTest::start_app(const std::optional<SettingsRecord>& settings,
                        const std::optional<std::string>& source_name) {
    if (settings) write_settings(*settings);
    app = std::make_unique<Application>(dir.file("tlmat.cfg"));
    start(*app, source_name);
}

SettingsRecord AppTest::with_source() {
    source_path = dir.file("wall.bmp");
    write_file(source_path, bmp_bytes({.width = 64, .height = 48}));
    SettingsRecord record;
    record.source_name = source_path;
    return record;
}

void AppTest::write_settings(const SettingsRecord& record) {
    const SettingsBytes bytes = encode_settings(record);
    write_file(dir.file("tlmat.cfg"), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string AppTest::settings_bytes() const {
    return read_file(dir.file("tlmat.cfg"));
}

std::optional<SettingsRecord> AppTest::stored_settings() const {
    const std::string stored = settings_bytes();
    SettingsBytes bytes{};
    if (stored.size() != bytes.size()) return std::nullopt;
    std::copy(stored.begin(), stored.end(), bytes.begin());
    return decode_settings(bytes);
}

std::string AppTest::item(int32_t id) {
    return item_text(dialog(), id);
}

// Cyrillic and Latin alike go one character at a time.
void AppTest::type_into(int32_t id, const QString& text) {
    QWidget* edit = dialog().get_item(id);
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void AppTest::set_edit(int32_t id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(dialog().get_item(id));
    edit->selectAll();
    edit->insert(text);
}

void AppTest::click(int32_t id) {
    qobject_cast<QAbstractButton*>(dialog().get_item(id))->click();
}

void AppTest::when_modal(std::function<void()> work) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, deadline, work = std::move(work), poll]() mutable {
        if (dialog().widget()->isEnabled() && std::chrono::steady_clock::now() < deadline) {
            QTimer::singleShot(10, *poll);
            return;
        }
        work();
        *poll = nullptr;  // the copy running now keeps what it needs
    };
    QTimer::singleShot(0, *poll);
}

bool AppTest::enabled(int32_t id) {
    return dialog().get_item(id)->isEnabled();
}

}  // namespace tilomat::testing
