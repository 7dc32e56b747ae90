#include "ui/fonts.h"

#include "ui/platform_look.h"

#include <QFontDatabase>

namespace ui {
namespace {

// The platform's own Chinese font when installed, else any installed font that writes
// Simplified Chinese; empty when there is none.
QString chinese_family()
{
    const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : preferred_chinese_families()) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    for (const QString& family : installed) {
        // Windows lists each Chinese font a second time, as "@Name", for vertical text.
        if (!family.startsWith(QLatin1Char('@')))
            return family;
    }
    return {};
}

QStringList with_chinese(QStringList families)
{
    if (platform_falls_back_for_chinese())
        return families;
    static const QString chinese = chinese_family();
    if (!chinese.isEmpty())
        families << chinese;
    return families;
}

} // namespace

QFont interface_font(int points, bool bold)
{
    QFont f(with_chinese(preferred_interface_families()), points,
            bold ? QFont::Bold : QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont log_font(int points)
{
    QFont f(with_chinese(preferred_log_families()), points);
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace ui
