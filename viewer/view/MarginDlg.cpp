/*
 * Builds the margin box from Qt widgets behind the dialog framework. BuildDialog makes the slider,
 * the value label and the Reset and Close buttons, and registers them under their control ids.
 * OnInitDialog sets the slider's range, and the other methods reach the widgets only through those
 * ids. Slider moves and Reset send the percent to the view's MarginAdjust::SetMarginShift.
 * SetValue updates the widgets with signals blocked, so nothing is sent back. Close and Cancel
 * destroy the window; PostNcDestroy then tells the view and deletes the object.
 */
#include "viewer/view/MarginDlg.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/ui/StringTable.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/res/ViewerStrings.h"

namespace {
QString Text(UINT id) { return QString::fromUtf8(AfxLoadString(id).c_str()); }
}  // namespace

MarginDlg::MarginDlg() : CDialog(IDD) { AfxRegisterViewerStrings(); }

BOOL MarginDlg::Create(CVrViewerView* pView) {
    m_pView = pView;
    return CDialog::Create(pView);
}

// Pads to three places: 5 gives "  5" and 100 gives "100".
CString MarginDlg::ValueText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", value);
    return CString(text);
}

void MarginDlg::BuildDialog(QDialog& dialog) {
    dialog.setWindowTitle(Text(IDS_MARGIN_CAPTION));
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Text(IDS_MARGIN_LABEL), &dialog));
    auto* slider = new QSlider(Qt::Horizontal, &dialog);
    slider->setMinimumWidth(200);
    auto* value = new QLabel(QString::fromUtf8(m_valueText.c_str()), &dialog);
    // Room for four digits keeps the row from shifting as the text changes.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance("0000"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(slider, 1);
    row->addWidget(value);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(Text(IDS_MARGIN_RESET), &dialog);
    auto* close = new QPushButton(Text(IDS_MARGIN_CLOSE), &dialog);
    // Neither button becomes the default, so Enter presses neither.
    reset->setAutoDefault(false);
    close->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    QObject::connect(slider, &QSlider::valueChanged, &dialog, [this] { OnHScroll(); });
    QObject::connect(reset, &QPushButton::clicked, &dialog, [this] { OnReset(); });
    QObject::connect(close, &QPushButton::clicked, &dialog, [this] { OnCloseButton(); });
    // Later code reaches these widgets only through these ids, via GetDlgItemWidget and
    // SetDlgItemText.
    AddDlgItem(IDC_MARGIN_SLIDER, slider);
    AddDlgItem(IDC_MARGIN_VALUE, value);
    AddDlgItem(IDC_MARGIN_RESET, reset);
    AddDlgItem(IDC_MARGIN_CLOSE, close);
}

BOOL MarginDlg::OnInitDialog() {
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItemWidget(IDC_MARGIN_SLIDER))) {
        // Signals are blocked so that setting the range and the start value does not run OnHScroll
        // and change the view's zoom.
        const QSignalBlocker block(slider);
        slider->setRange(0, 100);
        slider->setPageStep(10);
        slider->setValue(0);
    }
    return TRUE;
}

void MarginDlg::SetValue(int value) {
    m_margin = value;
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItemWidget(IDC_MARGIN_SLIDER))) {
        const QSignalBlocker block(slider);
        slider->setValue(value);
    }
    m_valueText = ValueText(value);
    SetDlgItemText(IDC_MARGIN_VALUE, m_valueText);
}

void MarginDlg::OnHScroll() {
    auto* slider = qobject_cast<QSlider*>(GetDlgItemWidget(IDC_MARGIN_SLIDER));
    if (!slider) return;
    m_margin = slider->value();
    m_valueText = ValueText(m_margin);
    SetDlgItemText(IDC_MARGIN_VALUE, m_valueText);
    // The view is told only while the box still has one; ForgetView and PostNcDestroy clear it.
    if (m_pView) m_pView->Margin().SetMarginShift(m_margin);
}

void MarginDlg::OnReset() {
    m_margin = 0;
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItemWidget(IDC_MARGIN_SLIDER))) {
        const QSignalBlocker block(slider);
        slider->setValue(0);
    }
    m_valueText = "0";
    SetDlgItemText(IDC_MARGIN_VALUE, m_valueText);
    if (m_pView) m_pView->Margin().SetMarginShift(0);
}

void MarginDlg::PostNcDestroy() {
    // m_pView is cleared before DialogClosed so the view is told only once; after delete this no
    // member may be touched.
    if (CVrViewerView* view = m_pView) {
        m_pView = nullptr;
        view->Margin().DialogClosed(this);
    }
    delete this;
}
