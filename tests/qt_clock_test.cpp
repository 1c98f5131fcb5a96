// The clock's date and time texts in every locale Qt knows: the formatted pieces, and nothing of
// the time zone, its brackets or a format letter left over.
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include "system_qt.hpp"

namespace glimmer::qt {
namespace {

// The locale's own words in a format: its quoted parts, which Qt shows verbatim.
QStringList QuotedWords(const QString &format) {
    QStringList words;
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')+)'"));
    for (const auto &match : quoted.globalMatch(format))
        words << match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    return words;
}

// The text with every word the locale itself supplies taken out: what is left must hold no
// Latin letter, or a format letter (or a capitalised AM/PM text) was shown as it stood.
QString WithoutLocaleWords(QString text, const QLocale &locale, const QStringList &words) {
    QStringList known = words;
    known << locale.amText() << locale.pmText();
    for (int month = 1; month <= 12; ++month)
        known << locale.monthName(month, QLocale::ShortFormat)
              << locale.monthName(month, QLocale::LongFormat)
              << locale.standaloneMonthName(month, QLocale::ShortFormat);
    // The longest first, so that a short word inside a longer one leaves nothing of it behind.
    std::sort(known.begin(), known.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &word : known)
        if (!word.isEmpty())
            text.remove(word);
    return text;
}

TEST(QtClock, EveryLocaleGivesACleanDateAndTime) {
    static const QRegularExpression empty_brackets(
        QStringLiteral("[(\\[{\\x{FF08}\\x{FF3B}]\\s*[)\\]}\\x{FF09}\\x{FF3D}]"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const QDate date(2026, 12, 24);
    const QDateTime now = QDateTime::currentDateTime();
    // What a time-zone field would have shown.
    const QStringList zone_texts = {QTimeZone::systemTimeZone().abbreviation(now),
                                    QTimeZone::systemTimeZone().displayName(now),
                                    QStringLiteral("UTC"), QStringLiteral("GMT")};
    int checked = 0;
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const QString name = locale.name();
        const QString time_format = locale.timeFormat(QLocale::LongFormat);
        const QString date_format = locale.dateFormat(QLocale::ShortFormat);
        for (const QTime time : {QTime(21, 47, 38), QTime(9, 47, 38)}) {
            const QString text = QtClock::TimeText(locale, time);
            const QString where = name + " [" + time_format + "] gives [" + text + "]";
            EXPECT_EQ(text, text.trimmed()) << where.toStdString();
            EXPECT_FALSE(text.contains(empty_brackets)) << where.toStdString();
            for (const QString &zone : zone_texts) {
                if (!zone.isEmpty()) {
                    EXPECT_FALSE(text.contains(zone)) << where.toStdString();
                }
            }
            const QStringList words =
                QuotedWords(time_format) + QuotedWords(locale.timeFormat(QLocale::ShortFormat));
            EXPECT_FALSE(WithoutLocaleWords(text, locale, words).contains(latin))
                << where.toStdString();
            EXPECT_TRUE(text.contains(locale.toString(time, QStringLiteral("mm"))))
                << where.toStdString();
            EXPECT_TRUE(text.contains(locale.toString(time, QStringLiteral("ss"))))
                << where.toStdString();
            const int hour = time.hour(), twelve = hour % 12 == 0 ? 12 : hour % 12;
            EXPECT_TRUE(text.contains(locale.toString(hour)) ||
                        text.contains(locale.toString(twelve)))
                << where.toStdString();
            // A twelve-hour clock says which half of the day it is.
            if (!text.contains(locale.toString(hour)) && hour != twelve) {
                EXPECT_TRUE(text.contains(time.hour() < 12 ? locale.amText() : locale.pmText()))
                    << where.toStdString();
            }
        }
        const QString text = QtClock::DateText(locale, date);
        const QString where = name + " [" + date_format + "] gives [" + text + "]";
        EXPECT_EQ(text, text.trimmed()) << where.toStdString();
        EXPECT_FALSE(text.contains(empty_brackets)) << where.toStdString();
        EXPECT_FALSE(WithoutLocaleWords(text, locale, QuotedWords(date_format)).contains(latin))
            << where.toStdString();
        EXPECT_TRUE(text.contains(locale.toString(24))) << where.toStdString();
        EXPECT_TRUE(text.contains(locale.toString(26))) << where.toStdString();
        EXPECT_TRUE(text.contains(locale.toString(12)) ||
                    text.contains(locale.monthName(12, QLocale::ShortFormat)))
            << where.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 300); // Qt knows several hundred
}

TEST(QtClock, TheZoneGoesWithItsBracketsAndSeparators) {
    const struct {
        const char *format, *expected;
    } cases[] = {
        {"H:mm:ss (t)", "H':'mm':'ss"},
        {"Bh:mm:ss [t]", "Aph':'mm':'ss"},
        {"h:mm:ss AP, t", "h':'mm':'ss' 'Ap"},
        {"t HH:mm:ss", "HH':'mm':'ss"},
        {"t APh:mm:ss", "Aph':'mm':'ss"},
        {"H:mm:ss 'ч'. t", "H':'mm':'ss' ч.'"},
        {"'Klock' H.mm:ss (t)", "'Klock 'H'.'mm':'ss"},
        {"HH 'h' mm 'min' ss 's' t", "HH' h 'mm' min 'ss' s'"},
        {"H-'a' 'horo' 'kaj' m:ss t", "H'-a horo kaj 'm':'ss"},
        {"HH:mm:ss", "HH':'mm':'ss"},
        {"h 'o''clock' a", "h' o''clock 'Ap"},
        {"HH:mm t ss", "HH':'mm' 'ss"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WallClockFormat(QString::fromUtf8(c.format)).toStdString(),
                  std::string(c.expected))
            << c.format;
}

TEST(QtClock, TimeSpelledOutInWordsGivesWayToTheShortFormWithSeconds) {
    // The clock's label holds one line of about 200 pixels: "24/12/26---21 นาฬิกา 47 นาที 38 วินาที"
    // is half as wide again and lost its end.
    const struct {
        const char *locale, *expected;
    } cases[] = {
        {"th_TH", "21:47:38"},         {"ja_JP", "21:47:38"},           {"lo_LA", "21:47:38"},
        {"ko_KR", "오후 9:47:38"},     {"zh_TW", "下午9:47:38"},        {"en_US", "9:47:38 PM"},
        {"de_DE", "21:47:38"},         {"es_ES", "21:47:38"},           {"fa_IR", "۲۱:۴۷:۳۸"},
        {"fr_CA", "21 h 47 min 38 s"}, {"sq_AL", "9:47:38 e pasdites"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtClock::TimeText(QLocale(QString::fromLatin1(c.locale)), QTime(21, 47, 38))
                      .toStdString(),
                  std::string(c.expected))
            << c.locale;
}

} // namespace
} // namespace glimmer::qt
