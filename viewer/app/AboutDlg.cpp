#include "viewer/app/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/StringTable.h"
#include "viewer/res/AppStrings.h"

#ifndef VELORAN_VERSION
#define VELORAN_VERSION "5.0"
#endif

const char* CAboutDlg::VersionLine() { return "Version " VELORAN_VERSION; }

const char* CAboutDlg::Version() { return VELORAN_VERSION; }

// The program's own images, not the icon theme's (reading the theme's index
// costs the start more than the rest of the icon). Each size is decoded when
// first asked for; every size given goes into each window's icon property,
// so only those a title bar, a task bar, a switcher and the About box use.
QIcon CAboutDlg::ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addFile(QString(":/veloran/%1x%1/%2.png").arg(size).arg(QLatin1String(kIconName)), QSize(size, size));
    return icon;
}

void CAboutDlg::BuildDialog(QDialog& dialog) {
    dialog.setWindowTitle(QString::fromUtf8(AfxLoadString(IDS_ABOUT_CAPTION).c_str()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(&dialog);
    icon->setObjectName(kIconName);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel("Veloran Viewer", &dialog);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    CString versionLine;
    AfxFormatString1(versionLine, IDS_ABOUT_VERSION, VELORAN_VERSION);
    auto* version = new QLabel(QString::fromUtf8(versionLine.c_str()), &dialog);
    auto* about = new QLabel(QString::fromUtf8(AfxLoadString(IDS_ABOUT_TEXT).c_str()), &dialog);
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(about);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    QDialogButtonBox* buttons = AddButtonBox(dialog, kOkButton, false);
    layout->addWidget(buttons);
    AddDlgItem(IDC_ABOUT_VERSION, version);
}
