/*
 * Builds the save dialog for DVI documents and adds a pictures check box once the dialog is up.
 * The box starts checked when the constructor's flag is nonzero. Each toggle writes 1 or 0 back
 * into m_flag, which the caller reads after the dialog closes.
 */
#include "viewer/view/DocSaveDlg.h"

#include <QCheckBox>
#include <QGridLayout>

#include "platform/ui/StringTable.h"
#include "viewer/res/ViewDialogStrings.h"

DocSaveDVIDlg::DocSaveDVIDlg(const char* fileName, const char* title, CWnd* parent, int flag)
    : CFileDialog(FALSE, "dvi", fileName, kFlags, AfxLoadString(IDS_SAVEDVI_FILTER), parent, IDD_SAVE_DVI), m_flag(flag), m_title(title) {
    m_ofn.lpstrTitle = m_title.c_str();
}

void DocSaveDVIDlg::OnInitDone() {
    QFileDialog* dialog = GetFileDialog();
    if (!dialog) return;
    auto* box = new QCheckBox(QString::fromUtf8(AfxLoadString(IDS_SAVEDVI_PICTURES).c_str()), dialog);
    box->setChecked(m_flag != 0);
    QObject::connect(box, &QCheckBox::toggled, [this](bool on) { m_flag = on ? 1 : 0; });
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    AddDlgItem(IDC_SAVE_PICTURES, box);
}
