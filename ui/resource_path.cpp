#include "ui/resource_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ui {

QString resource_path(const QString& relative)
{
    if (QCoreApplication::instance() != nullptr) {
        const QDir app(QCoreApplication::applicationDirPath());
        for (const QString& base :
             {app.path(), app.filePath(QStringLiteral("../share/velmoro-batch-srt-translator"))}) {
            if (QFileInfo::exists(QDir(base).filePath(relative)))
                return QDir::cleanPath(QDir(base).filePath(relative));
        }
        return QDir::cleanPath(app.filePath(relative));
    }
    return QDir::current().absoluteFilePath(relative);
}

} // namespace ui
