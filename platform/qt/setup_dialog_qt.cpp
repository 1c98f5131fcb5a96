// The configuration dialog on Qt Widgets: widgets made and placed from the core's control table,
// their events forwarded to the core's dialog model, and the model's values shown in them.
#include "setup_dialog_qt.hpp"

#include "fonts_qt.hpp"
#include "keys_qt.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "dialogs_qt.hpp"
#include "setup/setup_dialog.hpp"

// Outside any namespace, as Qt's resource initialiser must be.
static void InitSetupPictures() { Q_INIT_RESOURCE(setup_pictures); }

namespace glimmer::qt {

namespace {

using setup::ControlKind;
using setup::ControlSpec;

// The height of the tab captions' row, in twips; the tab control's pages start below it.
constexpr int kTabRowTwips = 345;

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
QColor ToQ(setup::Rgb c) { return QColor(c.red, c.green, c.blue); }
int Px(int twips) { return setup::TwipsToPixels(twips); }

// Point sizes are taken at 96 dots per inch, as the twips are, whatever the X server reports.
QFont ToQ(const setup::FontSpec &spec) { return ClassicFont(spec.family, spec.points, spec.bold); }

// A frame with a caption: an etched rectangle whose top edge runs through the caption's middle.
class CaptionFrame final : public QWidget {
  public:
    CaptionFrame(const ControlSpec &spec, QWidget *parent) : QWidget(parent), spec_(spec) {}

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        const QRect r = rect().adjusted(0, top, -1, -1);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(1, 1, 0, 0));
        const QString caption = ToQ(spec_.caption);
        const QRect text(7, 0, metrics.horizontalAdvance(caption) + 2, metrics.height());
        p.fillRect(text, palette().color(QPalette::Window));
        p.setPen(ToQ(spec_.fore));
        p.drawText(text.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
    }

  private:
    const ControlSpec &spec_;
};

// The tab control: a row of tab captions over a raised panel; every tab's page covers the whole
// control, so that its controls are placed relative to the tab control as the table gives them.
class TabControl final : public QWidget {
  public:
    explicit TabControl(QWidget *parent) : QWidget(parent) {}
    QTabBar *bar = nullptr;
    std::vector<QWidget *> pages;

    void ShowPage(int index) {
        for (int i = 0; i < static_cast<int>(pages.size()); ++i)
            pages[i]->setVisible(i == index);
        bar->raise();
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, bar->height() - 1, -1, -1);
        p.fillRect(r, palette().color(QPalette::Window));
        p.setPen(Qt::white);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColor(64, 64, 64));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(QColor(128, 128, 128));
        p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
        p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
    }
};

// The "Stop sound after" box. Only choosing a list entry (from the list, or with the arrow keys
// or the wheel on the closed box) is a choice. Qt also takes the edit field's text for a choice
// whenever the box loses the focus (to Tab, a click elsewhere, its own list opening, another
// window) or Enter is pressed, if that text names an entry; neither is one here.
class ListChoiceCombo final : public QComboBox {
  public:
    using QComboBox::QComboBox;
    // Enter in the box is the dialog's key, never a choice.
    std::function<void()> on_enter;
    // Whether Qt is taking the typed text for a choice right now.
    bool TakingTypedText() const { return taking_typed_text_; }

  protected:
    void focusOutEvent(QFocusEvent *event) override {
        taking_typed_text_ = true;
        QComboBox::focusOutEvent(event);
        taking_typed_text_ = false;
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (KeyOfQtKey(event->key()) == Key::Enter) {
            event->accept(); // typing, not a choice
            if (on_enter)
                on_enter();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

  private:
    bool taking_typed_text_ = false;
};

class QtSetupWindow final : public QDialog, public setup::SetupView {
  public:
    QtSetupWindow(setup::SetupDialog &model)
        : model_(model), style_(QStyleFactory::create("Windows")) {
        LoadClassicFonts();
        for (const ControlSpec &spec : setup::DialogControls())
            Build(spec);
    }

    void ShowCheck(const ControlSpec &control, int state) override {
        auto *box = static_cast<QCheckBox *>(widgets_.at(control.name));
        const QSignalBlocker block(box);
        box->setChecked(state == 1);
    }
    void ShowBarValue(const ControlSpec &control, int value) override {
        auto *bar = static_cast<QScrollBar *>(widgets_.at(control.name));
        const QSignalBlocker block(bar);
        bar->setValue(value);
    }
    void ShowText(const ControlSpec &control, std::string_view text) override {
        QWidget *widget = widgets_.at(control.name);
        const QString q = ToQ(text);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // The list follows the text, so that the arrow keys move on from the entry shown.
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(combo->findText(q, Qt::MatchExactly));
            combo->setEditText(q);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && edit->text() != q) {
            edit->setText(q); // only when it differs, so typing keeps its cursor
        }
    }

  protected:
    void keyPressEvent(QKeyEvent *event) override {
        const std::optional<Key> key = KeyOfQtKey(event->key());
        if (key == Key::Escape) {
            event->accept();
            Outcome(model_.KeyPressed(Key::Escape));
            return;
        }
        if (key == Key::Enter) {
            event->accept();
            EnterPressed();
            return;
        }
        QDialog::keyPressEvent(event);
    }

  private:
    QWidget *Parent(const ControlSpec &spec) {
        if (spec.container == "Setup")
            return this;
        return widgets_.at(spec.container);
    }

    // Colours, font and style of the table, on every widget.
    template <class W> W *Make(const ControlSpec &spec, QWidget *parent) {
        auto *w = new W(parent);
        Dress(w, spec);
        return w;
    }
    void Dress(QWidget *w, const ControlSpec &spec) {
        w->setObjectName(ToQ(spec.name));
        w->setStyle(style_.get());
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, ToQ(spec.back));
        pal.setColor(QPalette::Button, ToQ(setup::kFaceColor));
        pal.setColor(QPalette::WindowText, ToQ(spec.fore));
        pal.setColor(QPalette::ButtonText, ToQ(spec.fore));
        pal.setColor(
            QPalette::Base,
            ToQ(spec.kind == ControlKind::CheckBox ? setup::Rgb{255, 255, 255} : spec.back));
        pal.setColor(QPalette::Text,
                     ToQ(spec.kind == ControlKind::CheckBox ? setup::kBlack : spec.fore));
        w->setPalette(pal);
        w->setFont(ToQ(spec.font));
        if (!spec.tooltip.empty())
            w->setToolTip(ToQ(spec.tooltip));
    }
    void Place(QWidget *w, const ControlSpec &spec) {
        int raised = 0;
        if (auto *box = qobject_cast<QCheckBox *>(w); box && !spec.width)
            raised = WrapCaption(box, spec);
        w->adjustSize();
        const int width = spec.width ? Px(spec.width) : w->width();
        const int height = spec.height ? Px(spec.height) : w->height();
        w->setGeometry(Px(spec.left), Px(spec.top) - raised, width, height);
    }

    // A check box whose caption would run past its container's inner edge takes the lines the
    // core breaks it into. Returns how far the check box's top rises for them.
    static int WrapCaption(QCheckBox *box, const ControlSpec &spec) {
        box->adjustSize();
        const QFontMetrics metrics(box->font());
        const setup::CheckCaption fit = setup::FitCheckCaption(
            spec.caption, box->parentWidget()->width(), Px(spec.left), box->width(),
            [&metrics](std::string_view text) { return metrics.horizontalAdvance(ToQ(text)); });
        if (!fit.Wrapped())
            return 0;
        const int one_line = box->height();
        QStringList lines;
        for (const std::string &line : fit.lines)
            lines.append(ToQ(line));
        box->setText(lines.join('\n'));
        box->adjustSize();
        return setup::CheckCaptionRise(box->height(), one_line);
    }

    void Build(const ControlSpec &spec) {
        QWidget *w = nullptr;
        switch (spec.kind) {
        case ControlKind::Window:
            Dress(this, spec);
            setAutoFillBackground(true);
            setWindowTitle(ToQ(spec.caption));
            setFixedSize(Px(spec.width), Px(spec.height));
            if (const QPixmap icon(":/setup/glimmerfall-32.png"); !icon.isNull()) {
                QIcon icons(icon);
                icons.addPixmap(QPixmap(":/setup/glimmerfall-16.png"));
                setWindowIcon(icons);
            }
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->geometry().center() - rect().center());
            return;
        case ControlKind::Panel:
            w = Make<QWidget>(spec, Parent(spec));
            w->setAutoFillBackground(true);
            break;
        case ControlKind::Button: {
            auto *button = Make<QPushButton>(spec, Parent(spec));
            button->setText(ToQ(spec.caption));
            button->setAutoDefault(false);
            const std::string name = spec.name;
            connect(button, &QPushButton::clicked, this, [this, name] { Press(name); });
            w = button;
            break;
        }
        case ControlKind::TabControl: {
            auto *tabs = new TabControl(Parent(spec));
            Dress(tabs, spec);
            tabs->bar = new QTabBar(tabs);
            Dress(tabs->bar, spec);
            tabs->bar->setExpanding(true);
            tabs->bar->setDrawBase(false);
            tabs->bar->setGeometry(0, 0, Px(spec.width), Px(kTabRowTwips));
            connect(tabs->bar, &QTabBar::currentChanged, tabs,
                    [tabs](int index) { tabs->ShowPage(index); });
            w = tabs;
            break;
        }
        case ControlKind::Tab: {
            auto *tabs = static_cast<TabControl *>(Parent(spec));
            const ControlSpec &control = *setup::FindControl(spec.container);
            w = Make<QWidget>(spec, tabs);
            w->setGeometry(0, 0, Px(control.width), Px(control.height));
            tabs->pages.push_back(w);
            tabs->bar->addTab(ToQ(spec.caption));
            tabs->ShowPage(tabs->bar->currentIndex());
            widgets_[spec.name] = w;
            return;
        }
        case ControlKind::Frame:
            w = new CaptionFrame(spec, Parent(spec));
            Dress(w, spec);
            w->setAutoFillBackground(true);
            break;
        case ControlKind::Label: {
            auto *label = Make<QLabel>(spec, Parent(spec));
            label->setText(ToQ(spec.caption));
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(spec.word_wrap);
            label->setAutoFillBackground(!spec.transparent);
            w = label;
            break;
        }
        case ControlKind::CheckBox: {
            auto *box = Make<QCheckBox>(spec, Parent(spec));
            box->setText(ToQ(spec.caption));
            box->setAutoFillBackground(true);
            const std::string name = spec.name;
            connect(box, &QCheckBox::clicked, this,
                    [this, name](bool checked) { model_.CheckClicked(name, checked ? 1 : 0); });
            w = box;
            break;
        }
        case ControlKind::ScrollBar: {
            auto *bar = Make<QScrollBar>(spec, Parent(spec));
            bar->setOrientation(Qt::Horizontal);
            bar->setRange(spec.minimum, spec.maximum);
            bar->setSingleStep(1);
            bar->setPageStep(1);
            bar->setTracking(true); // every step of a drag is a change
            const std::string name = spec.name;
            connect(bar, &QScrollBar::valueChanged, this,
                    [this, name](int value) { model_.BarChanged(name, value); });
            w = bar;
            break;
        }
        case ControlKind::EchoBox:
        case ControlKind::TextBox: {
            auto *edit = Make<QLineEdit>(spec, Parent(spec));
            edit->setAlignment(
                (spec.align == setup::TextAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft) |
                Qt::AlignVCenter);
            if (spec.kind == ControlKind::TextBox) {
                const std::string name = spec.name;
                connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) {
                    model_.TextChanged(name, text.toStdString());
                });
            }
            w = edit;
            break;
        }
        case ControlKind::ComboBox: {
            auto *combo = Make<ListChoiceCombo>(spec, Parent(spec));
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->lineEdit()->setStyle(style_.get());
            combo->lineEdit()->installEventFilter(this);
            combo->on_enter = [this] { EnterPressed(); };
            for (const std::string &item : spec.items)
                combo->addItem(ToQ(item));
            connect(combo, &QComboBox::activated, this, [this, combo](int index) {
                if (!combo->TakingTypedText())
                    model_.ComboChosen(combo->itemText(index).toStdString());
            });
            connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                    [this](const QString &text) { model_.ComboEdited(text.toStdString()); });
            w = combo;
            break;
        }
        case ControlKind::PictureBox: {
            auto *picture = Make<QLabel>(spec, Parent(spec));
            picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            picture->setLineWidth(2);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            picture->setPixmap(QPixmap(QString(":/setup/thumb%1.bmp").arg(spec.scene)));
            w = picture;
            break;
        }
        case ControlKind::Line:
            w = Make<QWidget>(spec, Parent(spec));
            w->setAutoFillBackground(true);
            {
                QPalette pal = w->palette();
                pal.setColor(QPalette::Window, ToQ(spec.fore));
                w->setPalette(pal);
            }
            break;
        }
        Place(w, spec);
        widgets_[spec.name] = w;
    }

    // Enter in the combo box's edit field is typing, not a choice from its list.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            if (KeyOfQtKey(static_cast<QKeyEvent *>(event)->key()) == Key::Enter) {
                EnterPressed();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

    void Press(const std::string &name) { Outcome(model_.ButtonPressed(name)); }
    void EnterPressed() {
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        const std::string focused = button ? button->objectName().toStdString() : std::string();
        Outcome(model_.KeyPressed(Key::Enter, focused));
    }
    void Outcome(setup::DialogOutcome outcome) {
        if (outcome == setup::DialogOutcome::Closes)
            accept();
    }

    setup::SetupDialog &model_;
    std::unique_ptr<QStyle> style_;
    std::map<std::string, QWidget *> widgets_;
};

} // namespace

int RunSetupDialog(SettingsStore &store, MessageBoxes &boxes, ShellOpen &shell,
                   const Trace &trace) {
    InitSetupPictures();
    setup::SetupDialog model(store, boxes, shell, trace);
    QtSetupWindow window(model);
    model.SetView(&window);
    // Message boxes are modal over the dialog.
    auto *qt_boxes = dynamic_cast<QtMessageBoxes *>(&boxes);
    if (qt_boxes)
        qt_boxes->SetOwner(&window);
    model.Load();
    // What the load could not store is told over the dialog, once it is on the screen.
    QTimer::singleShot(0, &window, [&model] { model.Shown(); });
    window.exec();
    if (qt_boxes)
        qt_boxes->SetOwner(nullptr);
    return 0;
}

} // namespace glimmer::qt
