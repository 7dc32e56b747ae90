#include "ui/fonts.h"

#include "ui/platform_look.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>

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

// The carried symbols font's family, registered once; empty where the platform does not use it.
QString symbols_family()
{
    static const QString family = [] {
        if (!platform_carries_symbols())
            return QString();
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/ui/fonts/velmoro-symbols.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

// `families`, then the fonts the platform would not fall back to by itself: Chinese, symbols.
QStringList with_fallbacks(QStringList families)
{
    if (!platform_falls_back_for_chinese()) {
        static const QString chinese = chinese_family();
        if (!chinese.isEmpty())
            families << chinese;
    }
    // Symbols and pictographs from the carried font before any system fallback; last, as it has
    // no letters: a family before it that is installed keeps the text.
    if (const QString symbols = symbols_family(); !symbols.isEmpty())
        families << symbols;
    return families;
}

QStringList log_families()
{
    QStringList families = preferred_log_families();
    if (platform_matches_style_hints())
        return families;
    const QStringList installed = QFontDatabase::families();
    const bool any_preferred =
        std::any_of(families.cbegin(), families.cend(), [&](const QString& family) {
            return installed.contains(family, Qt::CaseInsensitive);
        });
    if (!any_preferred) {
        // Where no family matches, the platform's fallback ignores the monospaced hint and may
        // pick a serif: take an installed fixed-pitch face instead.
        for (const QString& family : installed) {
            if (!family.startsWith(QLatin1Char('@')) && is_monospaced(QFont(family)) &&
                !QFontDatabase::isPrivateFamily(family) &&
                QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin)) {
                families << family;
                break;
            }
        }
    }
    return families;
}

} // namespace

QFont interface_font(int points, bool bold)
{
    QFont f(with_fallbacks(preferred_interface_families()), points,
            bold ? QFont::Bold : QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont log_font(int points)
{
    QFont f(with_fallbacks(log_families()), points);
    f.setStyleHint(QFont::Monospace);
    return f;
}

bool is_monospaced(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal i = metrics.horizontalAdvance(QLatin1Char('i'));
    return i > 0 && qFuzzyCompare(i, metrics.horizontalAdvance(QLatin1Char('W'))) &&
           qFuzzyCompare(i, metrics.horizontalAdvance(QLatin1Char('0')));
}

QString describe_fonts()
{
    const QFontInfo text(interface_font(10, false));
    const QFont log = log_font(9);
    return QStringLiteral("interface: %1\nlog: %2, %3\n")
        .arg(text.family(), QFontInfo(log).family(),
             is_monospaced(log) ? QStringLiteral("fixed pitch") : QStringLiteral("proportional"));
}

} // namespace ui
