/*
 * Builds Qt widgets of several kinds and gives one set of functions to read and change their id,
 * check state, selection, icon and text. A signal raised by a control goes through send_from,
 * which looks up the Window bound to the parent widget and sends it a command with the control's
 * id, a code and the control itself. The functions after make_control take a plain QWidget and
 * find its real class by casts, so what a control can do depends on its type. Check and selection
 * setters answer false, and their getters nothing, for a widget of the wrong type.
 */
#include "window/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <array>

#include "window/binding.h"
#include "window/event_scope.h"
#include "window/styles.h"

namespace tilomat {

namespace {

// Dynamic property that ties make_control, which writes the id, to control_id, which reads it back
// when a command is sent.
constexpr const char* kIdProperty = "tilomat_control_id";

// A check box changes its state on a click only when it is automatic; otherwise the program
// sets it. From the indeterminate state a click checks it.
class CheckBox : public QCheckBox {
  public:
    CheckBox(const QString& text, bool automatic) : QCheckBox(text), automatic_(automatic) {}

  protected:
    // Qt calls this on a click before it emits clicked. Without the automatic flag the state stays
    // put, but the parent still gets its command and can set the state itself.
    void nextCheckState() override {
        if (automatic_) setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

  private:
    bool automatic_;
};

// A push button with a check state that only the program changes; indeterminate shows it up.
class PushCheck : public QPushButton {
  public:
    explicit PushCheck(const QString& text) : QPushButton(text) { setCheckable(true); }

    int32_t state() const { return state_; }
    // Any value but 0 and 1 is kept as -1: set_state(2) makes state() give -1 and leaves the
    // button up. The button's own checked flag has two values only, so the third is held in
    // state_.
    void set_state(int32_t state) {
        state_ = state == 0 || state == 1 ? state : -1;
        setChecked(state_ == 1);
    }

  protected:
    // Empty so that a click does not toggle the checkable button; clicked is still emitted.
    void nextCheckState() override {}

  private:
    int32_t state_ = 0;
};

// The parent is looked up at each sending, so a control with no parent yet, or whose parent has no
// Window, sends nothing. The id is cut to 16 bits: a control without one (-1) sends 65535.
void send_from(QWidget* control, uint16_t code) {
    handle_event([&] {
        if (Window* parent = window_of(control->parentWidget())) {
            parent->send_command(static_cast<uint16_t>(control_id(control)), code,
                                 reinterpret_cast<uintptr_t>(control));
        }
    });
}

// An edit reports every change of its text twice: before it is shown, then after.
void notify_edit_change(QLineEdit* edit) {
    send_from(edit, kEditUpdate);
    send_from(edit, kEditChange);
}

QWidget* make_edit(const QString& text, uint32_t style) {
    auto* edit = new QLineEdit(text);
    if ((style & kDigitsOnly) != 0) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    if ((style & kCentredText) != 0) edit->setAlignment(Qt::AlignCenter);
    // Connected after the constructor has set the first text, so creation sends no command.
    // textChanged comes for typing and for setText alike.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { notify_edit_change(edit); });
    return edit;
}

QWidget* make_button(QPushButton* button) {
    QObject::connect(button, &QPushButton::clicked, button,
                     [button] { send_from(button, kClicked); });
    return button;
}

QWidget* make_check_box(const QString& text, uint32_t style) {
    auto* box = new CheckBox(text, (style & kAutoCheck) != 0);
    QObject::connect(box, &QCheckBox::clicked, box, [box] { send_from(box, kClicked); });
    return box;
}

QWidget* make_static(const QString& text, uint32_t style) {
    auto* label = new QLabel(text);
    if ((style & kCentredText) != 0) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
    }
    return label;
}

// A drop-down list of the lines of its text; a choice of the user's is a command.
QWidget* make_combo_box(const QString& text) {
    auto* combo = new QComboBox;
    // Empty parts are kept: "a\n\nb" gives three entries, and an empty text gives one empty entry.
    combo->addItems(text.split(QLatin1Char('\n')));
    // Unlike currentIndexChanged, activated is not emitted by setCurrentIndex, so
    // set_control_selection sends no command.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [combo] { send_from(combo, kComboSelectionOk); });
    return combo;
}

// A group box only frames the controls inside it: clicks pass through to them.
QWidget* make_group_box(const QString& text) {
    auto* group = new QGroupBox(text);
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    return group;
}

Qt::FocusPolicy focus_policy(ControlKind kind, uint32_t style) {
    if (kind == ControlKind::Static || kind == ControlKind::GroupBox) return Qt::NoFocus;
    return (style & kWsTabStop) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* make_widget(ControlKind kind, const QString& text, uint32_t style) {
    switch (kind) {
        case ControlKind::Button:
            return make_button(new QPushButton(text));
        case ControlKind::PushCheck:
            return make_button(new PushCheck(text));
        case ControlKind::CheckBox:
            return make_check_box(text, style);
        case ControlKind::Edit:
            return make_edit(text, style);
        case ControlKind::Static:
            return make_static(text, style);
        case ControlKind::GroupBox:
            return make_group_box(text);
        case ControlKind::ComboBox:
            return make_combo_box(text);
        case ControlKind::Standard:
            break;
    }
    return new QWidget;
}

}  // namespace

// The widget is returned without a parent; the caller owns it until it is given one.
QWidget* make_control(ControlKind kind, const QString& text, uint32_t style, int32_t id) {
    QWidget* control = make_widget(kind, text, style);
    control->setProperty(kIdProperty, id);
    control->setFocusPolicy(focus_policy(kind, style));
    return control;
}

// States are set directly, past nextCheckState, so this works on boxes that are not automatic, and
// no clicked signal or command follows.
bool set_control_check(QWidget* control, int32_t state) {
    if (auto* push_check = dynamic_cast<PushCheck*>(control)) {
        push_check->set_state(state);
        return true;
    }
    auto* box = qobject_cast<QCheckBox*>(control);
    if (box == nullptr) return false;
    if (state == 0 || state == 1) {
        box->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
    } else {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
    return true;
}

std::optional<int32_t> control_check(const QWidget* control) {
    if (auto* push_check = dynamic_cast<const PushCheck*>(control)) return push_check->state();
    if (auto* box = qobject_cast<const QCheckBox*>(control)) {
        switch (box->checkState()) {
            case Qt::Unchecked:
                return 0;
            case Qt::Checked:
                return 1;
            case Qt::PartiallyChecked:
                return -1;
        }
    }
    // PushCheck is a QPushButton too, so it has to be tested before this line. A plain push button
    // counts as unchecked, though set_control_check refuses it.
    if (qobject_cast<const QPushButton*>(control) != nullptr) return 0;
    return std::nullopt;
}

// With three entries the indexes 0 to 2 are taken; -1 is refused, so the selection cannot be
// cleared here.
bool set_control_selection(QWidget* control, int32_t index) {
    auto* combo = qobject_cast<QComboBox*>(control);
    if (combo == nullptr || index < 0 || index >= combo->count()) return false;
    combo->setCurrentIndex(index);
    return true;
}

std::optional<int32_t> control_selection(const QWidget* control) {
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentIndex();
    return std::nullopt;
}

bool set_control_icon(QWidget* control, ButtonIcon icon) {
    static constexpr std::array<QStyle::StandardPixmap, 6> kPictures{
        QStyle::SP_MediaPlay,        QStyle::SP_MediaPause,        QStyle::SP_MediaSkipBackward,
        QStyle::SP_MediaSkipForward, QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward};
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr) return false;
    if (icon == ButtonIcon::None) {
        button->setIcon(QIcon());
    } else {
        // None has no picture, so icon value 1 takes element 0 (play) and value 6 element 5. The
        // table must keep the order of ButtonIcon.
        button->setIcon(button->style()->standardIcon(kPictures[static_cast<size_t>(icon) - 1]));
    }
    return true;
}

int32_t control_id(const QWidget* widget) {
    const QVariant id = widget->property(kIdProperty);
    return id.isValid() ? id.toInt() : -1;
}

QString widget_text(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    return widget->windowTitle();
}

void set_widget_text(QWidget* widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Writing an edit is a change even when the text stays the same; Qt keeps quiet then.
        if (edit->text() == text) {
            notify_edit_change(edit);
        } else {
            // textChanged fires here and sends the two commands through the connection made in
            // make_edit; notifying here as well would send them twice.
            edit->setText(text);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else {
        widget->setWindowTitle(text);
    }
}

}  // namespace tilomat
