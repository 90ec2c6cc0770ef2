/*
 * Builds the preferences dialog as one tab per page and, on OK, checks every page before saving
 * any. OnOK tests m_tabs before switching tabs, so it does not rely on BuildDialog having run.
 */
#include "viewer/prefs/PrefSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/AppStrings.h"
#include "viewer/res/PrefStrings.h"
#include "viewer/res/ViewerStrings.h"

void PrefSheet::BuildDialog(QDialog& dialog) {
    dialog.setWindowTitle(QString::fromUtf8(AfxLoadString(IDS_PREFERENCES).c_str()));
    auto* layout = new QVBoxLayout(&dialog);
    m_tabs = new QTabWidget(&dialog);
    // Every tab shows its whole name: the sheet is as wide as its tabs.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    for (CPrefPage* page : m_pages) m_tabs->addTab(page->Create(m_tabs), QString::fromUtf8(PrefText(page->GetTitle()).c_str()));
    // An index outside the tabs, e.g. -1 or 3 with three pages, keeps the first tab shown.
    if (m_active >= 0 && m_active < m_tabs->count()) m_tabs->setCurrentIndex(m_active);
    const int overlap = m_tabs->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap);
    // The tab bar's preferred width plus the overlap on each side: 300 px of tabs with an overlap
    // of 2 gives 304.
    m_tabs->setMinimumWidth(m_tabs->tabBar()->sizeHint().width() + 2 * overlap);
    layout->addWidget(m_tabs);
    QDialogButtonBox* buttons = AddButtonBox(dialog);
    layout->addWidget(buttons);
}

void PrefSheet::OnOK() {
    for (int i = 0; i < int(m_pages.size()); ++i) {
        const String8 message = m_pages[i]->Validate();
        if (message.IsNull()) continue;
        // The failing page is shown before its message. Returning here leaves the dialog open,
        // with no page saved.
        if (m_tabs) m_tabs->setCurrentIndex(i);
        AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    for (CPrefPage* page : m_pages) page->Save();
    EndDialog(IDOK);
}

PrefSheet::PrefSheet(CWnd* parent) : CDialog(IDD, parent) { AfxRegisterViewerStrings(); }
