// The About box: the program's icon, name, version and what it does.
#pragma once

#include "platform/ui/Dialog.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDC_ABOUT_VERSION = 1001;

class QIcon;

class CAboutDlg : public CDialog {
public:
    // The program's icon (resource 151): the installed theme's
    // "veloran-viewer", else the same images built into the program.
    static QIcon ProgramIcon();
    static constexpr const char* kIconName = "veloran-viewer";
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
    static const char* VersionLine();
    // The version alone ("5.0").
    static const char* Version();

protected:
    void BuildDialog(QDialog& dialog) override;
};
