#include "window/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/translation.h"
#include "window/window.h"

namespace tilomat {

namespace {

// Keeps the dialog open while the chosen name lies in a folder that does not exist.
class FileDialog : public QFileDialog {
  public:
    FileDialog(QWidget* parent, bool path_must_exist)
        : QFileDialog(parent), path_must_exist_(path_must_exist) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (path_must_exist_ && !chosen.isEmpty() && !QFileInfo(chosen.first()).dir().exists()) {
            return;
        }
        QFileDialog::accept();
    }

  private:
    bool path_must_exist_;
};

// Judges a file by its name and kind alone. Qt's own provider reads a file's first bytes to guess
// its type and icon, on the GUI thread for a name typed into the dialog, and a read of
// /proc/kmsg, or of any file that answers slowly, never returns.
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo& info) const override {
        if (!info.isFile() || info.isRoot()) return QFileIconProvider::type(info);
        const QString suffix = info.suffix();
        if (suffix.isEmpty())
            return QGuiApplication::translate("QAbstractFileIconProvider", "File");
        return QGuiApplication::translate("QAbstractFileIconProvider", "%1 File")
            .arg(suffix.toUpper());
    }
};

QString pattern_list(const char* patterns) {
    QStringList list;
    for (const QString& pattern : QString::fromUtf8(patterns).split(u';', Qt::SkipEmptyParts)) {
        list << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
    }
    return list.join(u' ');
}

bool choose_file(bool save, Window* owner, uint32_t flags, char* buffer, int32_t buffer_size,
                 const char* filter, const char* initial_directory) {
    QWidget* parent =
        owner != nullptr && owner->widget() != nullptr ? owner->widget()->window() : nullptr;
    // Outlives the dialog, whose file list asks it until the end.
    NameOnlyIconProvider icons;
    // Qt's own dialog everywhere: the desktop's dialogs need services a bare session lacks.
    FileDialog dialog(parent, (flags & kOfnPathMustExist) != 0);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && (flags & kOfnFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & kOfnOverwritePrompt) == 0);
    if (filter != nullptr) dialog.setNameFilters(name_filters(filter));
    if (initial_directory != nullptr) dialog.setDirectory(QString::fromUtf8(initial_directory));
    const QString initial = QString::fromUtf8(
        buffer, static_cast<qsizetype>(strnlen(buffer, static_cast<size_t>(buffer_size))));
    if (!initial.isEmpty()) dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QByteArray path = dialog.selectedFiles().first().toUtf8();
    if (path.size() >= buffer_size) throw_error(Text::ru("Ошибка при вызове функции окна"), "WIN");
    std::memcpy(buffer, path.constData(), static_cast<size_t>(path.size()));
    buffer[path.size()] = '\0';
    return true;
}

}  // namespace

QStringList name_filters(const char* filter) {
    QStringList filters;
    while (*filter != '\0') {
        const char* description = filter;
        const char* patterns = description + std::strlen(description) + 1;
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(Text::tr(description)),
                                                 pattern_list(patterns));
        if (*patterns == '\0') break;
        filter = patterns + std::strlen(patterns) + 1;
    }
    return filters;
}

bool choose_open_file(Window* owner, uint32_t flags, char* buffer, int32_t buffer_size,
                      const char* filter, const char* initial_directory) {
    return choose_file(false, owner, flags, buffer, buffer_size, filter, initial_directory);
}

bool choose_save_file(Window* owner, uint32_t flags, char* buffer, int32_t buffer_size,
                      const char* filter, const char* initial_directory) {
    return choose_file(true, owner, flags | kOfnHideReadOnly, buffer, buffer_size, filter,
                       initial_directory);
}

}  // namespace tilomat
