/*
 * Builds the Qt Goto Page box and keeps its slider, position box and m_pos in step. SetRange and
 * SetPos may be called before the widgets exist, and OnInitDialog applies their values. Moving the
 * slider or typing a page number in range restarts a timer of kSettleMs. When it fires, the timer
 * is killed and the view's GotoPage gets m_pos minus one. While the slider's button is held, the
 * box follows the slider but no timer runs; the button's release starts it.
 */
#include "viewer/view/PageSliderDlg.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <string>

#include "platform/ui/StringTable.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/view/VrViewerView.h"

namespace {

// Digits typed while the slider has the focus go to the page number below it.
class DigitsToEdit : public QObject {
public:
    // The filter is a child of the dialog, and it keeps the edit only as a pointer.
    DigitsToEdit(QObject* parent, QLineEdit* edit) : QObject(parent), m_edit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Events other than key presses go on as usual.
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
        auto* key = static_cast<QKeyEvent*>(e);
        // Only the keys 0 to 9, with no modifier except the keypad's, are taken; any other key
        // reaches the slider as usual.
        if (key->key() < Qt::Key_0 || key->key() > Qt::Key_9 || (key->modifiers() & ~Qt::KeypadModifier))
            return QObject::eventFilter(watched, e);
        // All is selected first, so the digit replaces the shown number: with "12" in the box,
        // pressing 5 leaves "5".
        m_edit->setFocus();
        m_edit->selectAll();
        // A copy goes to the edit while the original is eaten (return true), so the slider does
        // not also act on the key.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(m_edit, &copy);
        return true;
    }

private:
    QLineEdit* m_edit;
};

}  // namespace

PageSliderDlg::PageSliderDlg(CVrViewerView* view) : CDialog(IDD, view), m_pVrView(view) {}

// Kept in members as well, so that OnInitDialog can apply them when the slider did not exist yet.
void PageSliderDlg::SetRange(int minimum, int maximum) {
    m_min = minimum;
    m_max = maximum;
    if (QSlider* s = Slider()) s->setRange(minimum, maximum);
}

QSlider* PageSliderDlg::Slider() const { return qobject_cast<QSlider*>(GetDlgItemWidget(IDC_PAGE_SLIDER)); }

void PageSliderDlg::BuildDialog(QDialog& dialog) {
    dialog.setWindowTitle(QString::fromUtf8(AfxLoadString(IDS_GOTOPAGE_CAPTION).c_str()));
    auto* grid = new QGridLayout(&dialog);
    auto* slider = new QSlider(Qt::Horizontal, &dialog);
    slider->setMinimumWidth(240);
    // A page step of 1, so each click or page key beside the handle moves one page.
    slider->setPageStep(1);
    auto* minimum = new QLineEdit(&dialog);
    auto* maximum = new QLineEdit(&dialog);
    auto* position = new QLineEdit(&dialog);
    for (QLineEdit* e : {minimum, maximum, position}) {
        // Only the position box can be typed in; the minimum and maximum boxes are read-only.
        e->setReadOnly(e != position);
        e->setMaximumWidth(60);
        e->setAlignment(Qt::AlignCenter);
    }
    // A page number typed below the slider moves it there.
    slider->installEventFilter(new DigitsToEdit(&dialog, position));
    // Qt emits textEdited only for the user's typing, not for SetDlgItemText, so OnHScroll
    // updating the box does not loop back here.
    QObject::connect(position, &QLineEdit::textEdited, &dialog, [this](const QString& text) { OnPositionTyped(text); });
    grid->addWidget(minimum, 0, 0);
    grid->addWidget(slider, 0, 1);
    grid->addWidget(maximum, 0, 2);
    grid->addWidget(position, 1, 1, Qt::AlignHCenter);
    QDialogButtonBox* buttons = AddButtonBox(dialog);
    grid->addWidget(buttons, 2, 0, 1, 3);
    QObject::connect(slider, &QSlider::valueChanged, &dialog, [this] { OnHScroll(); });
    // Pressing the handle stops any pending jump, so the page does not change in the middle of a
    // drag.
    QObject::connect(slider, &QSlider::sliderPressed, &dialog, [this] {
        m_buttonHeld = 1;
        KillTimer(ID_PAGE_SLIDER_TIMER);
    });
    // The button let go: the page follows once the slider has rested.
    QObject::connect(slider, &QSlider::sliderReleased, &dialog, [this] {
        m_buttonHeld = 0;
        KillTimer(ID_PAGE_SLIDER_TIMER);
        SetTimer(ID_PAGE_SLIDER_TIMER, kSettleMs);
    });
    AddDlgItem(IDC_PAGE_SLIDER, slider);
    AddDlgItem(IDC_SLIDER_MIN, minimum);
    AddDlgItem(IDC_SLIDER_MAX, maximum);
    AddDlgItem(IDC_SLIDER_POS, position);
}

BOOL PageSliderDlg::OnInitDialog() {
    if (QSlider* s = Slider()) {
        // Signals are blocked, so the first setValue neither runs OnHScroll nor starts the timer.
        const QSignalBlocker quiet(s);
        s->setRange(m_min, m_max);
        s->setValue(m_pos);
        s->setFocus();
    }
    SetDlgItemText(IDC_SLIDER_MIN, std::to_string(m_min).c_str());
    SetDlgItemText(IDC_SLIDER_MAX, std::to_string(m_max).c_str());
    SetDlgItemText(IDC_SLIDER_POS, std::to_string(m_pos).c_str());
    return FALSE;
}

void PageSliderDlg::OnHScroll() {
    QSlider* s = Slider();
    if (!s) return;
    m_pos = s->value();
    const std::string shown = std::to_string(m_pos);
    // The box already shows this value: nothing is rewritten and no timer restarts.
    if (std::string(GetDlgItemText(IDC_SLIDER_POS)) == shown) return;
    SetDlgItemText(IDC_SLIDER_POS, shown.c_str());
    KillTimer(ID_PAGE_SLIDER_TIMER);
    // The timer is always killed, but it restarts only while the button is up; during a drag the
    // sliderReleased handler starts it instead.
    if (!m_buttonHeld) SetTimer(ID_PAGE_SLIDER_TIMER, kSettleMs);
}

void PageSliderDlg::OnPositionTyped(const QString& text) {
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    QSlider* s = Slider();
    // Text that is not a number, or lies outside m_min to m_max, is ignored: with a range of 1 to
    // 20, typing "25" leaves the slider where it is.
    if (!ok || page < m_min || page > m_max || !s) return;
    {
        // Blocked so the slider's move does not run OnHScroll, which would rewrite the text being
        // typed.
        const QSignalBlocker quiet(s);
        s->setValue(page);
    }
    m_pos = page;
    KillTimer(ID_PAGE_SLIDER_TIMER);
    SetTimer(ID_PAGE_SLIDER_TIMER, kSettleMs);
}

void PageSliderDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != ID_PAGE_SLIDER_TIMER) return CDialog::OnTimer(nIDEvent);
    // Once per rest of the slider, not every half second after it.
    KillTimer(ID_PAGE_SLIDER_TIMER);
    if (m_pVrView) m_pVrView->GotoPage(m_pos - 1);
}

void PageSliderDlg::OnOK() {
    // Killed before the box closes, so no jump happens after OK. m_pos takes the slider's value
    // last, for GetPos.
    KillTimer(ID_PAGE_SLIDER_TIMER);
    if (QSlider* s = Slider()) m_pos = s->value();
    CDialog::OnOK();
}
