// Draws the About box's pictures and writes their containers to
// <folder>/IMAGES/{INST,TLMAT,COPYR,MON}.
// Usage: tilomat-make-about-pictures RESOURCES_FOLDER
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "artwork/about_pictures.h"

namespace {

// Succeeds only if the file took every byte; a short write is reported just like a failed open. An
// existing file is replaced, and the IMAGES folder has to be there already.
bool write(const QDir& folder, const char* name, const tilomat::tools::Bytes& bytes) {
    QFile file(folder.filePath(QString("IMAGES/") + name));
    if (file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())) {
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tilomat::tools;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER\n", argv[0]);
        return 2;
    }
    // Text needs the font database, which needs an application; no screen is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is constructed, so the variable has to be set
    // before it, and text may be drawn only after it.
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath("IMAGES")) {
        std::fprintf(stderr, "cannot create %s/IMAGES\n", argv[1]);
        return 1;
    }
    try {
        // Kept in a variable because the title is cut from the same pixels that are stored as the
        // background.
        const QImage background = background_picture();
        // The chain stops at the first failure, leaving the files written so far in place.
        const bool written =
            write(folder, "INST", palette_picture(background, false)) &&
            write(folder, "TLMAT", palette_picture(title_picture(background), false)) &&
            write(folder, "COPYR", palette_picture(copyright_picture(), true)) &&
            write(folder, "MON", animation_picture());
        return written ? 0 : 1;
    } catch (const std::exception& e) {
        // Reached, for example, when the animation's encoder cannot be opened.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
