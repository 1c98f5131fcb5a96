// The clock and the screen-saver flag on Qt.
#include "system_qt.hpp"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QWindow>
#include <cstdio>
#include <utility>

#include "keyboard_x11.hpp"
#include "x11_connection_qt.hpp"

namespace glimmer::qt {

namespace {

GrabAnswer AnswerOf(x11::X11Grab answer) {
    switch (answer) {
    case x11::X11Grab::Taken:
        return GrabAnswer::kTaken;
    case x11::X11Grab::Busy:
        return GrabAnswer::kBusy;
    case x11::X11Grab::NotViewable:
        return GrabAnswer::kNotViewable;
    case x11::X11Grab::Failed:
        break;
    }
    return GrabAnswer::kFailed;
}

} // namespace

CivilDate QtClock::Today() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}

double QtClock::SecondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::string QtClock::ShortDateText() {
    return DateText(QLocale::system(), QDate::currentDate()).toStdString();
}

std::string QtClock::LongTimeText() {
    return TimeText(QLocale::system(), QTime::currentTime()).toStdString();
}

namespace {

// A run of one format letter, or literal text (quotes already taken off).
struct FormatPiece {
    QString text;
    bool field = false;
};

bool IsFieldLetter(QChar c) { return QStringView(u"hHmsztdMyaAB").contains(c); }

QList<FormatPiece> SplitFormat(const QString &format) {
    QList<FormatPiece> pieces;
    QString literal;
    const auto field = [&](QString text) {
        if (!literal.isEmpty())
            pieces.append({literal, false});
        literal.clear();
        pieces.append({std::move(text), true});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == '\'') {
            // '' is a quote; otherwise everything up to the next lone quote is verbatim text.
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                literal += c;
                i += 2;
                continue;
            }
            for (++i; i < format.size(); ++i) {
                if (format[i] != '\'') {
                    literal += format[i];
                } else if (i + 1 < format.size() && format[i + 1] == '\'') {
                    literal += format[i++];
                } else {
                    ++i;
                    break;
                }
            }
            continue;
        }
        if (!IsFieldLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (c == 'a' || c == 'A') {
            end += end < format.size() && (format[end] == 'p' || format[end] == 'P');
        } else {
            while (end < format.size() && format[end] == c)
                ++end;
        }
        // The locale's data writes its day period "B"; Qt's nearest letter is the AM/PM text,
        // kept as the locale writes it ("AP" would put it in capitals: "E PASDITES").
        field(c == 'a' || c == 'A' || c == 'B' ? QStringLiteral("Ap") : format.mid(i, end - i));
        i = end;
    }
    if (!literal.isEmpty())
        pieces.append({literal, false});
    return pieces;
}

// What may part a time-zone field from its neighbours: blanks, commas, direction marks.
bool IsSeparator(QChar c) {
    return c.isSpace() || c == ',' || c == u'\u060C' || c == u'\uFF0C' || c == u'\u3001' ||
           c == u'\u200E' || c == u'\u200F';
}

QChar ClosingBracket(QChar open) {
    static const QString opens = QStringLiteral("([{\uFF08\uFF3B"),
                         closes = QStringLiteral(")]}\uFF09\uFF3D");
    const qsizetype at = opens.indexOf(open);
    return at < 0 ? QChar() : closes[at];
}

void TrimEnd(QString &text) {
    while (!text.isEmpty() && IsSeparator(text.back()))
        text.chop(1);
}

void TrimStart(QString &text) {
    qsizetype n = 0;
    while (n < text.size() && IsSeparator(text[n]))
        ++n;
    text.remove(0, n);
}

// Takes the time-zone field at `at` out, with the brackets around it and the separators that
// only parted it from the rest.
void RemoveZone(QList<FormatPiece> &pieces, qsizetype at) {
    FormatPiece *before = at > 0 && !pieces[at - 1].field ? &pieces[at - 1] : nullptr;
    FormatPiece *after =
        at + 1 < pieces.size() && !pieces[at + 1].field ? &pieces[at + 1] : nullptr;
    if (before && after) {
        QString left = before->text, right = after->text;
        TrimEnd(left);
        TrimStart(right);
        if (!left.isEmpty() && !right.isEmpty() && ClosingBracket(left.back()) == right.front()) {
            left.chop(1);
            right.remove(0, 1);
            before->text = left;
            after->text = right;
        }
    }
    bool field_after = false;
    for (qsizetype i = at + 1; i < pieces.size(); ++i)
        field_after = field_after || pieces[i].field;
    if (!field_after && before)
        TrimEnd(before->text);
    else if (after)
        TrimStart(after->text);
    pieces.removeAt(at);
}

QString JoinFormat(const QList<FormatPiece> &pieces) {
    QString out;
    bool am_pm = false;
    for (const FormatPiece &piece : pieces) {
        if (piece.field) {
            // One AM/PM text is enough, where the locale's data had its day period besides.
            if (piece.text == QStringLiteral("Ap") && std::exchange(am_pm, true))
                continue;
            out += piece.text;
        } else if (!piece.text.isEmpty()) {
            // Quoted whole, so that no letter of it reads as a field.
            out += '\'' + QString(piece.text).replace('\'', QStringLiteral("''")) + '\'';
        }
    }
    return out;
}

} // namespace

QString WallClockFormat(const QString &format) {
    QList<FormatPiece> pieces = SplitFormat(format);
    for (qsizetype i = 0; i < pieces.size();) {
        if (pieces[i].field && pieces[i].text.front() == 't')
            RemoveZone(pieces, i);
        else
            ++i;
    }
    return JoinFormat(pieces);
}

QString SecondsAdded(const QString &format) {
    QList<FormatPiece> pieces = SplitFormat(format);
    for (const FormatPiece &piece : pieces)
        if (piece.field && piece.text.front() == 's')
            return {};
    for (qsizetype i = 2; i < pieces.size(); ++i) {
        const FormatPiece hour = pieces[i - 2], separator = pieces[i - 1];
        if (!pieces[i].field || pieces[i].text.front() != 'm' || !hour.field ||
            (hour.text.front() != 'h' && hour.text.front() != 'H') || separator.field ||
            separator.text.isEmpty())
            continue;
        for (const QChar c : separator.text)
            if (c.isLetter() || c.isSpace())
                return {}; // a word between them ("HH 'h' mm"): no plain separator to repeat
        pieces.insert(i + 1, {QStringLiteral("ss"), true});
        pieces.insert(i + 1, separator);
        return WallClockFormat(JoinFormat(pieces));
    }
    return {};
}

QString QtClock::DateText(const QLocale &locale, QDate date) {
    return locale.toString(date, WallClockFormat(locale.dateFormat(QLocale::ShortFormat)));
}

QString QtClock::TimeText(const QLocale &locale, QTime time) {
    const QString long_text =
        locale.toString(time, WallClockFormat(locale.timeFormat(QLocale::LongFormat)));
    // Where the long format spells the units out in words ("21 นาฬิกา 47 นาที 38 วินาที"), the
    // clock's one-line label cannot hold it: the short format with its seconds, as the locale's
    // medium format and the Windows long time format write it, says the same in less room.
    const QString compact = SecondsAdded(locale.timeFormat(QLocale::ShortFormat));
    if (compact.isEmpty())
        return long_text;
    const QString compact_text = locale.toString(time, compact);
    return compact_text.size() < long_text.size() ? compact_text : long_text;
}

QtGrabFlag::QtGrabFlag(QWidget &window, const Trace &trace, std::function<void()> refused)
    : window_(window), tries_(trace), refused_(std::move(refused)) {
    retry_.setInterval(GrabTries::kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { TryGrab(); });
}

void QtGrabFlag::TryGrab() {
    QWindow *handle = window_.windowHandle();
    x11::X11Grab last = x11::X11Grab::Failed;
    if (handle) {
        // The server's own answers, which say whether another client holds the device; Qt is
        // told as well, so that its idea of the grabs matches.
        const auto window = static_cast<unsigned long>(handle->winId());
        if (!keyboard_) {
            last = x11::GrabX11Keyboard(AppX11Connection(), window);
            keyboard_ = last == x11::X11Grab::Taken;
            if (keyboard_)
                handle->setKeyboardGrabEnabled(true);
        }
        if (!pointer_) {
            const x11::X11Grab answer = x11::GrabX11Pointer(AppX11Connection(), window);
            pointer_ = answer == x11::X11Grab::Taken;
            if (pointer_)
                handle->setMouseGrabEnabled(true);
            else
                last = answer;
        }
    }
    const GrabTries::Next next = tries_.After(keyboard_, pointer_, AnswerOf(last));
    if (next == GrabTries::Next::kRetry)
        return;
    retry_.stop();
    if (next == GrabTries::Next::kRefused && refused_) {
        std::fputs(GrabRefusedMessage(keyboard_, pointer_).c_str(), stderr);
        Release();
        refused_();
    }
}

void QtGrabFlag::SetRunning(bool running) {
    if (running) {
        tries_.Restart();
        if (!retry_.isActive())
            retry_.start();
        TryGrab();
        return;
    }
    retry_.stop();
    Release();
}

void QtGrabFlag::Release() {
    if (QWindow *handle = window_.windowHandle()) {
        if (keyboard_)
            handle->setKeyboardGrabEnabled(false);
        if (pointer_)
            handle->setMouseGrabEnabled(false);
    }
    if (keyboard_)
        x11::UngrabX11Keyboard(AppX11Connection());
    if (pointer_)
        x11::UngrabX11Pointer(AppX11Connection());
    keyboard_ = pointer_ = false;
}

} // namespace glimmer::qt
